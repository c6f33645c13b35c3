#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ivehiclemanager.h"
#include "pagefixture.h"
#include "vehicledescriptor.h"

namespace torvane::test {

// The page fixture with a current vehicle profile whose graphed uids the test
// chooses per ECU.
class GraphFixture : public PageFixture {
protected:
    void chooseGraph(const VehicleDescriptor::UidMap& graph)
    {
        auto* manager = services().vehicleManager();
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        vehicle->setGraph(graph);
        manager->saveVehicle(vehicle, false);
        manager->selectVehicle("TST-1");
    }
};

} // namespace torvane::test
