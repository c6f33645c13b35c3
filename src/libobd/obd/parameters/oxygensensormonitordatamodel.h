#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/obdexport.h"

namespace obd {

// One service 05 test result of one oxygen sensor, as handed to the bridge
// library and the GUI. Not changed once built; shared through std::shared_ptr.
struct OxygenSensorMonitorDataModel {
    OBD_EXPORT OxygenSensorMonitorDataModel(uint8_t tid, std::string description, std::string value,
                                            std::string minimum, std::string maximum, int32_t status,
                                            MeasurementUnit unit);
    OBD_EXPORT OxygenSensorMonitorDataModel(const OxygenSensorMonitorDataModel& other);
    OBD_EXPORT OxygenSensorMonitorDataModel(OxygenSensorMonitorDataModel&& other) noexcept;
    OBD_EXPORT ~OxygenSensorMonitorDataModel();

    // The record of a test: the raw bytes scaled by the rule of the TID; out
    // of range when the value lies below the minimum or above the maximum.
    static std::shared_ptr<OxygenSensorMonitorDataModel> build(uint8_t tid, uint8_t value, uint8_t minimum,
                                                               uint8_t maximum);

    uint8_t tid;
    std::string description;
    std::string value;
    std::string minimum;
    std::string maximum;
    int32_t status; // 0 within the limits, 1 outside
    MeasurementUnit unit;
};

} // namespace obd
