/*
 * Builds the one simulated car the shots share and moves its connection between ports. The
 * constructor starts the simulator, reserves a port that refuses connections and aims the TCP
 * settings at the simulator without connecting. connect() goes through pointAt(), so a new attempt
 * starts disconnected and on the simulator's port, whatever an earlier shot left set.
 */
#include "shotcar.h"

#include <QThreadPool>

#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "pagefixture.h"
#include "screenshot.h"
#include "services/connectivitymanager.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"

namespace torvane::test {

ShotCar& ShotCar::get()
{
    static ShotCar* instance = new ShotCar;
    return *instance;
}

ShotCar::ShotCar()
    : services(std::make_shared<PageTestController>())
    , server(elmsim::Scenario::load("petrol_can"))
{
    server.start(0);
    // A port bound and never listened on refuses every connection, and stays
    // this process's: a port merely freed could be taken by the simulator of
    // another screenshot program running beside this one.
    closedSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, the address asks for port 0: the kernel picks a free one and getsockname() reads it
    // back. If a call fails, closedPort stays 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (closedSocket >= 0 && ::bind(closedSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(closedSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        closedPort = ntohs(address.sin_port);
    else
        setUpFault("screenshots: no port for the refused connection");
    pointAt(server.port());
}

void ShotCar::pointAt(uint16_t port)
{
    // The old connection ends, pool work gets up to ten seconds to finish and queued events are
    // delivered, all before the settings change.
    disconnectTask(services->connectivityManager());
    QThreadPool::globalInstance()->waitForDone(10000);
    PageFixture::processPendingEvents();
    auto options = services->connectionOptions();
    options->setBus(obd::CONNECTION_METHOD_WIFI);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", port));
}

bool ShotCar::connect()
{
    auto manager = services->connectivityManager();
    // An open connection is kept, whichever port it was made to.
    if (manager->isConnected())
        return true;
    pointAt(server.port());
    if (auto failure = connectTask(manager)) {
        std::ostringstream reason;
        PrintTo(failure, &reason);
        setUpFault("the simulated car did not connect: " + reason.str());
        return false;
    }
    PageFixture::processPendingEvents();
    return true;
}

} // namespace torvane::test
