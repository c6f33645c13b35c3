/*
 * Looks up the caption of a readiness test and packs it with the status into one record. The
 * lookup walks a small constant table row by row, and only the constructor that builds a record
 * from a test calls it. Copies and moves carry the finished text along.
 */
#include "obd/framework/readinessmonitordatamodel.h"

#include <utility>

namespace obd {

namespace {

struct MonitorName {
    int test;
    const char* caption;
};

// RMT_EGR_VVT_SYSTEM_SPARK and RMT_EGR_VVT_SYSTEM_COMPRESSION share one caption, so tell monitors
// apart by their test number, not by their text.
const MonitorName MONITOR_NAMES[] = {
    {RMT_MISFIRE, "Misfire"},
    {RMT_FUEL_SYSTEM, "Fuel System"},
    {RMT_COMPREHENSIVE_COMPONENT, "Comprehensive Component"},
    {RMT_CATALYST, "Catalyst"},
    {RMT_HEATED_CATALYST, "Heated Catalyst"},
    {RMT_EVAPORATIVE_SYSTEM, "Evaporative System"},
    {RMT_SECONDARY_AIR_SYSTEM, "Secondary Air System"},
    {RMT_GASOLINE_PARTICULATE_FILTER, "Gasoline Particulate Filter"},
    {RMT_OXYGEN_SENSOR, "Oxygen Sensor"},
    {RMT_OXYGEN_SENSOR_HEATER, "Oxygen Sensor Heater"},
    {RMT_EGR_VVT_SYSTEM_SPARK, "EGR and/or VVT System"},
    {RMT_NMHC_CATALYST, "NMHC Catalyst"},
    {RMT_NOX_AFTERTREATMENT, "NOx Aftertreatment"},
    {RMT_BOOST_PRESSURE, "Boost Pressure"},
    {RMT_EXHAUST_GAS_SENSOR, "Exhaust Gas Sensor"},
    {RMT_PM_FILTER, "PM filter"},
    {RMT_EGR_VVT_SYSTEM_COMPRESSION, "EGR and/or VVT System"},
};

} // namespace

std::string ReadinessMonitorName(ReadinessMonitorTest test)
{
    for (const MonitorName& row : MONITOR_NAMES) {
        if (row.test == test) {
            return row.caption;
        }
    }
    return "NA";
}

// Inside the initialisers, test means the parameter, so the name lookup does not depend on the
// order of the members.
ReadinessMonitorDataModel::ReadinessMonitorDataModel(ReadinessMonitorTest test, int status)
    : test(test)
    , name(ReadinessMonitorName(test))
    , status(status)
{
}

ReadinessMonitorDataModel::ReadinessMonitorDataModel(const ReadinessMonitorDataModel& other) = default;
ReadinessMonitorDataModel::ReadinessMonitorDataModel(ReadinessMonitorDataModel&& other) noexcept = default;
ReadinessMonitorDataModel::~ReadinessMonitorDataModel() = default;

} // namespace obd
