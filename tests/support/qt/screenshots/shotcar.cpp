#include "shotcar.h"

#include <QThreadPool>

#include <cstdio>

#include "pagefixture.h"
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
    elmsim::TcpServer gone(elmsim::Scenario::load("petrol_can"));
    gone.start(0);
    closedPort = gone.port();
    gone.stop();
    pointAt(server.port());
}

void ShotCar::pointAt(uint16_t port)
{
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
    if (manager->isConnected())
        return true;
    pointAt(server.port());
    if (connectTask(manager)) {
        std::fprintf(stderr, "screenshots: the simulated car did not connect\n");
        return false;
    }
    PageFixture::processPendingEvents();
    return true;
}

} // namespace torvane::test
