/*
 * Defines the construction, copying and moving of vehicle operation records and their items. A
 * record holds its items through shared pointers, in order.
 */
#include "obd/framework/vehicleoperationdatamodel.h"

#include <utility>

namespace obd {

VehicleOperationMemberDataModel::VehicleOperationMemberDataModel() = default;
// Takes both texts by value and moves them in.
VehicleOperationMemberDataModel::VehicleOperationMemberDataModel(std::string name, std::string value)
    : name(std::move(name))
    , value(std::move(value))
{
}
VehicleOperationMemberDataModel::VehicleOperationMemberDataModel(const VehicleOperationMemberDataModel& other) =
    default;
VehicleOperationMemberDataModel::VehicleOperationMemberDataModel(VehicleOperationMemberDataModel&& other) noexcept =
    default;
VehicleOperationMemberDataModel::~VehicleOperationMemberDataModel() = default;

VehicleOperationDataModel::VehicleOperationDataModel() = default;
// Copies the list of pointers, not the items: a change to an item through one record shows in the
// other.
VehicleOperationDataModel::VehicleOperationDataModel(const VehicleOperationDataModel& other) = default;
VehicleOperationDataModel::VehicleOperationDataModel(VehicleOperationDataModel&& other) noexcept = default;
VehicleOperationDataModel::~VehicleOperationDataModel() = default;

} // namespace obd
