// Shots of the connection dialogs against the simulated adapter on
// 127.0.0.1: an attempt halfway (the adapter identified, the vehicle
// protocol still being searched), an attempt refused, and the details of the
// open connection.
#include "screenshot.h"

#include <QCoreApplication>
#include <QObject>
#include <QPushButton>
#include <QThreadPool>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "connectioninfoview/connectioninfoview.h"
#include "connectionstatusview/connectionstatusview.h"
#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "textids.h"
#include "textlookup.h"
#include "widget/ctreewidget.h"

namespace torvane::test {

namespace {

// The program's services and the simulated car, for the whole run (never
// destroyed: the shots leave nothing connected, the process ends with them).
struct Car {
    Car()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        // A port nothing listens on: the simulator's, once it is let go.
        elmsim::TcpServer gone(elmsim::Scenario::load("petrol_can"));
        gone.start(0);
        closedPort = gone.port();
        gone.stop();
    }
    void pointAt(uint16_t port)
    {
        disconnectTask(services.connectivityManager());
        QThreadPool::globalInstance()->waitForDone(10000);
        auto options = services.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", port));
    }

    PageTestController services;
    elmsim::TcpServer server;
    uint16_t closedPort = 0;
};

Car& car()
{
    static Car* instance = new Car;
    return *instance;
}

int rows(QWidget* dialog)
{
    auto* tree = dialog->findChild<CTreeWidget*>();
    return tree ? tree->topLevelItemCount() : 0;
}

bool ended(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Close))
            return button->isEnabled();
    }
    return false;
}

QWidget* attempt()
{
    car().pointAt(car().server.port());
    // The vehicle protocol search answers late: the shot shows the attempt
    // with the adapter identified.
    car().server.engine().setLatency("0100", 5000);
    return new ConnectionStatusView(&car().services, nullptr);
}

QWidget* refused()
{
    car().pointAt(car().closedPort);
    return new ConnectionStatusView(&car().services, nullptr);
}

QWidget* details()
{
    car().pointAt(car().server.port());
    car().server.engine().setLatency("0100", 0);
    if (connectTask(car().services.connectivityManager()))
        std::fprintf(stderr, "connection-details: the simulator did not connect\n");
    auto* view = new ConnectionInfoView(&car().services, nullptr);
    QObject::connect(view, &QObject::destroyed, [] { car().pointAt(car().server.port()); });
    return view;
}

const int shots = registerScreenshots({
    {"connectionstatus-attempt", QSize(), [] { return attempt(); },
     [](QWidget* dialog) { PageFixture::processEventsUntil([&] { return rows(dialog) >= 4; }, 15000); }},
    {"connectionstatus-failure", QSize(), [] { return refused(); },
     [](QWidget* dialog) { PageFixture::processEventsUntil([&] { return ended(dialog); }, 15000); }},
    {"connectioninfo-details", QSize(), [] { return details(); }},
});

} // namespace

} // namespace torvane::test
