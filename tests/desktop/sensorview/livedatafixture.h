#pragma once

#include <QSignalSpy>

#include <map>
#include <memory>
#include <vector>

#include "ivehiclemanager.h"
#include "pagefixture.h"
#include "vehicledescriptor.h"

namespace torvane::test {

// The page fixture with a current vehicle profile whose sensor lists the test
// chooses per ECU.
class LiveDataFixture : public PageFixture {
protected:
    void chooseSensors(const VehicleDescriptor::SensorMap& sensors)
    {
        auto* manager = services().vehicleManager();
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        vehicle->setSensors(sensors);
        manager->saveVehicle(vehicle, false);
        manager->selectVehicle("TST-1");
    }
};

} // namespace torvane::test
