// The graph configuration dialog with the simulated car's parameters on
// 127.0.0.1 and a stored choice of four sensors.
#include "screenshot.h"

#include <QComboBox>

#include <memory>

#include "pagefixture.h"
#include "pages/livedata/graphconfigurationview.h"
#include "pagetestcontroller.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

// The shared car, connected, with a current profile whose live graph shows
// RPM, speed and both values of the first oxygen sensor.
PageTestController* graphServices()
{
    ShotCar& car = ShotCar::get();
    if (!car.connect())
        setUpFault("graphconfig: the simulator did not connect");
    // The vehicle manager's answer to the connection comes queued.
    PageFixture::processEventsUntil([] { return false; }, 500);
    IVehicleManager* manager = car.services->vehicleManager();
    auto vehicle = manager->getVehicle("TST-1");
    if (vehicle->licensePlate() != "TST-1")
        vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
    VehicleDescriptor::UidMap graph;
    vehicle->graph(graph);
    graph[0x7E8] = {120, 130, 200, 201};
    vehicle->setGraph(graph);
    manager->saveVehicle(vehicle, false);
    manager->selectVehicle("TST-1");
    return car.services.get();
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

// The dialog while no profile is current (the user declined a new one): a
// note says the choice lasts for the session. The next shot makes the
// profile again.
QWidget* sessionDialog()
{
    PageTestController* services = graphServices();
    services->vehicleManager()->removeVehicle("TST-1");
    return new GraphConfigurationView(services, nullptr);
}

const int graphConfigShots = registerScreenshots({
    {"graphconfig", QSize(), [] { return new GraphConfigurationView(graphServices(), nullptr); }, loadSensors},
    {"graphconfig-session", QSize(), sessionDialog, loadSensors},
});

} // namespace

} // namespace torvane::test
