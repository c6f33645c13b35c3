#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// One item of a vehicle operation data record.
struct VehicleOperationMemberDataModel {
    OBD_EXPORT VehicleOperationMemberDataModel();
    VehicleOperationMemberDataModel(std::string name, std::string value);
    OBD_EXPORT VehicleOperationMemberDataModel(const VehicleOperationMemberDataModel& other);
    OBD_EXPORT VehicleOperationMemberDataModel(VehicleOperationMemberDataModel&& other) noexcept;
    OBD_EXPORT ~VehicleOperationMemberDataModel();

    std::string name;  // the item's caption
    std::string value; // the item's text with its unit; empty when not reported
};

// One vehicle operation data record of service 09 (info types 0x16 to 0x19).
// Not changed once built; shared through std::shared_ptr.
struct VehicleOperationDataModel {
    OBD_EXPORT VehicleOperationDataModel();
    OBD_EXPORT VehicleOperationDataModel(const VehicleOperationDataModel& other);
    OBD_EXPORT VehicleOperationDataModel(VehicleOperationDataModel&& other) noexcept;
    OBD_EXPORT ~VehicleOperationDataModel();

    std::string title;
    std::vector<std::shared_ptr<VehicleOperationMemberDataModel>> members;
};

} // namespace obd
