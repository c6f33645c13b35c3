// Shots of the sensor graph while it streams the simulated car on 127.0.0.1:
// a minute of curves, gathered quickly on a clock that runs fast.
#include "screenshot.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "ivehiclemanager.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "plot/plotclock.h"
#include "sensorgraphview/sensorgraphview.h"
#include "servers.h"
#include "textids.h"
#include "textlookup.h"
#include "vehicledescriptor.h"
#include "widget/pageheaderview.h"

namespace torvane::test {

namespace {

// The services connected to the simulated car with a profile graphing a few
// values, for the whole run (never destroyed).
struct GraphCar {
    GraphCar()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        auto options = services.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
        if (connectTask(services.connectivityManager()))
            std::fprintf(stderr, "sensorgraph: the simulator did not connect\n");
        // The vehicle manager's answer to the connection comes queued.
        PageFixture::processEventsUntil([] { return false; }, 1000);
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        // Load, coolant, RPM, speed and both values of the first oxygen sensor.
        vehicle->setGraph({{0x7E8, {40, 50, 120, 130, 200, 201}}});
        services.vehicleManager()->saveVehicle(vehicle, false);
        services.vehicleManager()->selectVehicle("TST-1");
    }

    PageTestController services;
    elmsim::TcpServer server;
};

GraphCar& car()
{
    static GraphCar* instance = new GraphCar;
    return *instance;
}

QWidget* graphPage()
{
    auto* window = new QWidget;
    auto* header = new PageHeaderView(&car().services, window);
    auto* page = new SensorGraphView(&car().services, header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

void click(QWidget* window, int textId)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(textId))
            button->click();
    }
}

// Streams for three seconds on a clock running 20 times faster, so the curves
// fill the minute the plot shows, then stops and puts the system clock back.
void streamAMinute(QWidget* window)
{
    PageFixture::processEventsUntil([] { return false; }, 500);
    const QTime start = QTime::currentTime();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    PlotClock::setSource([start, elapsed] { return start.addMSecs(static_cast<int>(elapsed->elapsed() * 20)); });
    click(window, TXT_Start);
    PageFixture::processEventsUntil([] { return false; }, 3000);
    click(window, TXT_Stop);
    PageFixture::processEventsUntil([] { return false; }, 200);
    PlotClock::setSource({});
}

const int shots = registerScreenshots({
    {"sensorgraph-streaming", QSize(900, 560), [] { return graphPage(); }, streamAMinute},
});

} // namespace

} // namespace torvane::test
