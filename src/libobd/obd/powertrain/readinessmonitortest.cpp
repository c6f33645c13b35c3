/*
 * Maps each readiness monitor to the name shown for it, with a fallback for values that have none.
 */
#include "obd/powertrain/readinessmonitortest.h"

namespace obd {

std::string ReadinessMonitorTestToString(ReadinessMonitorTest test)
{
    switch (test) {
    case RMT_MISFIRE:
        return "Misfire";
    case RMT_FUEL_SYSTEM:
        return "Fuel System";
    case RMT_COMPREHENSIVE_COMPONENT:
        return "Comprehensive Component";
    case RMT_CATALYST:
        return "Catalyst";
    case RMT_HEATED_CATALYST:
        return "Heated Catalyst";
    case RMT_EVAPORATIVE_SYSTEM:
        return "Evaporative System";
    case RMT_SECONDARY_AIR_SYSTEM:
        return "Secondary Air System";
    case RMT_GASOLINE_PARTICULATE_FILTER:
        return "Gasoline Particulate Filter";
    case RMT_OXYGEN_SENSOR:
        return "Oxygen Sensor";
    case RMT_OXYGEN_SENSOR_HEATER:
        return "Oxygen Sensor Heater";
    // The spark and compression variants, 11 and 17, share one name, so the text alone can't tell
    // which ignition type it came from.
    case RMT_EGR_VVT_SYSTEM_SPARK:
    case RMT_EGR_VVT_SYSTEM_COMPRESSION:
        return "EGR and/or VVT System";
    case RMT_NMHC_CATALYST:
        return "NMHC Catalyst";
    case RMT_NOX_AFTERTREATMENT:
        return "NOx Aftertreatment";
    case RMT_BOOST_PRESSURE:
        return "Boost Pressure";
    case RMT_EXHAUST_GAS_SENSOR:
        return "Exhaust Gas Sensor";
    case RMT_PM_FILTER:
        return "PM filter";
    // Takes RMT_COMPRESSION_IGNITION and numbers outside the enumerators, such as 18. A new
    // enumerator without its own case would also end here and show "NA".
    default:
        return "NA";
    }
}

} // namespace obd
