#pragma once

#include <string>

namespace obd {

// The readiness monitors of the monitor-status PIDs 0x01 and 0x41. Tests 4 to
// 11 belong to spark ignition, 12 to 17 to compression ignition; both sets
// share the bits of status bytes C and D. Test 3 is the compression-ignition
// flag, no monitor of its own.
enum ReadinessMonitorTest : int {
    RMT_MISFIRE = 0,
    RMT_FUEL_SYSTEM = 1,
    RMT_COMPREHENSIVE_COMPONENT = 2,
    RMT_COMPRESSION_IGNITION = 3,
    RMT_CATALYST = 4,
    RMT_HEATED_CATALYST = 5,
    RMT_EVAPORATIVE_SYSTEM = 6,
    RMT_SECONDARY_AIR_SYSTEM = 7,
    RMT_GASOLINE_PARTICULATE_FILTER = 8,
    RMT_OXYGEN_SENSOR = 9,
    RMT_OXYGEN_SENSOR_HEATER = 10,
    RMT_EGR_VVT_SYSTEM_SPARK = 11,
    RMT_NMHC_CATALYST = 12,
    RMT_NOX_AFTERTREATMENT = 13,
    RMT_BOOST_PRESSURE = 14,
    RMT_EXHAUST_GAS_SENSOR = 15,
    RMT_PM_FILTER = 16,
    RMT_EGR_VVT_SYSTEM_COMPRESSION = 17,
};

// The monitor's name in the readiness lists; "NA" for test 3 and any value
// without a name.
std::string ReadinessMonitorTestToString(ReadinessMonitorTest test);

} // namespace obd
