// The graph configuration dialog with the simulated car's parameters on
// 127.0.0.1 and a stored choice of four sensors.
#include "screenshot.h"

#include <QComboBox>

#include <cstdio>
#include <memory>

#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "graphconfigview/graphconfigurationview.h"
#include "ivehiclemanager.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "vehicledescriptor.h"

namespace torvane::test {

namespace {

// Connected to the simulated car, with a current profile whose live graph
// shows RPM, speed and both values of the first oxygen sensor (never destroyed).
struct GraphCar {
    GraphCar()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        auto options = services.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
        if (connectTask(services.connectivityManager()))
            std::fprintf(stderr, "graphconfig: the simulator did not connect\n");
        PageFixture::processEventsUntil([] { return false; }, 1000);
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        vehicle->setGraph({{0x7E8, {120, 130, 200, 201}}});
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

// Waits for the current parameter's sensors; picks one with two of them.
void loadSensors(QWidget* dialog)
{
    auto* parameters = dialog->findChild<QComboBox*>("parameterCombo");
    auto* sensors = dialog->findChild<QComboBox*>("sensorCombo");
    PageFixture::processEventsUntil([&] { return parameters->count() > 0; });
    const int index = parameters->findData(0x15);
    if (index >= 0)
        parameters->setCurrentIndex(index);
    PageFixture::processEventsUntil([&] { return sensors->count() > 1; });
    PageFixture::processEventsUntil([] { return false; }, 200);
}

const int shots = registerScreenshots({
    {"graphconfig", QSize(), [] { return new GraphConfigurationView(&car().services, nullptr); }, loadSensors},
});

} // namespace

} // namespace torvane::test
