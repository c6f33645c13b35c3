/*
 * Turns one raw service 05 test result into a record of display strings, scaling the value and
 * both limits with the same scaler chosen by the TID.
 */
#include "obd/parameters/oxygensensormonitordatamodel.h"

#include <utility>

#include "obd/parameters/unitscaling.h"

namespace obd {

OxygenSensorMonitorDataModel::OxygenSensorMonitorDataModel(uint8_t tid, std::string description, std::string value,
                                                           std::string minimum, std::string maximum, int32_t status,
                                                           MeasurementUnit unit)
    : tid(tid)
    , description(std::move(description))
    , value(std::move(value))
    , minimum(std::move(minimum))
    , maximum(std::move(maximum))
    , status(status)
    , unit(unit)
{
}

OxygenSensorMonitorDataModel::OxygenSensorMonitorDataModel(const OxygenSensorMonitorDataModel& other) = default;
OxygenSensorMonitorDataModel::OxygenSensorMonitorDataModel(OxygenSensorMonitorDataModel&& other) noexcept = default;
OxygenSensorMonitorDataModel::~OxygenSensorMonitorDataModel() = default;

std::shared_ptr<OxygenSensorMonitorDataModel> OxygenSensorMonitorDataModel::build(uint8_t tid, uint8_t value,
                                                                                  uint8_t minimum, uint8_t maximum)
{
    // Judged on the raw bytes, before scaling, and with both limits counted as inside: with limits
    // 0x20 and 0x50, a value of 0x50 gives 0 and 0x51 gives 1.
    const int32_t outOfRange = (value < minimum || value > maximum) ? 1 : 0;
    // One scaler serves all three numbers, so their strings and the stored unit belong together.
    const std::unique_ptr<IUnitScaling> scaler = CreateTidScaling(tid);
    return std::make_shared<OxygenSensorMonitorDataModel>(
        tid, TidToString(tid), scaler->toString(scaler->scale(value)), scaler->toString(scaler->scale(minimum)),
        scaler->toString(scaler->scale(maximum)), outOfRange, scaler->unit());
}

} // namespace obd
