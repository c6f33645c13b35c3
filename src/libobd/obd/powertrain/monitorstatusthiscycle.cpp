/*
 * Answers the ignition type and the readiness of monitors for the current driving cycle from one
 * status word per ECU. fromPayload stores the word through StoreStatusWord, and the queries hand
 * it, with this class's own table, to the free functions declared beside MonitorStatus. The map is
 * separate from that class's, so an answer to one PID does not alter what the other reports.
 */
#include "obd/powertrain/monitorstatusthiscycle.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const MONITORSTATUSTHISCYCLE_CAPTION = "Monitor status this driving cycle";
}

// Holds the same rows as the table in MonitorStatus but is searched on its own, so a change to one
// does not reach the other. Rows may share bits: with 0x00000800 both RMT_SECONDARY_AIR_SYSTEM and
// RMT_BOOST_PRESSURE count as available and complete.
const MonitorStatus::MonitorTestInfo MonitorStatusThisCycle::TEST_INFO_ARRAY[] = {
    {RMT_MISFIRE, 16, 20},
    {RMT_FUEL_SYSTEM, 17, 21},
    {RMT_COMPREHENSIVE_COMPONENT, 18, 22},
    {RMT_COMPRESSION_IGNITION, 19, 23},
    {RMT_CATALYST, 8, 0},
    {RMT_HEATED_CATALYST, 9, 1},
    {RMT_EVAPORATIVE_SYSTEM, 10, 2},
    {RMT_SECONDARY_AIR_SYSTEM, 11, 3},
    {RMT_GASOLINE_PARTICULATE_FILTER, 12, 4},
    {RMT_OXYGEN_SENSOR, 13, 5},
    {RMT_OXYGEN_SENSOR_HEATER, 14, 6},
    {RMT_EGR_VVT_SYSTEM_SPARK, 15, 7},
    {RMT_NMHC_CATALYST, 8, 0},
    {RMT_NOX_AFTERTREATMENT, 9, 1},
    {RMT_BOOST_PRESSURE, 11, 3},
    {RMT_EXHAUST_GAS_SENSOR, 13, 5},
    {RMT_PM_FILTER, 14, 6},
    {RMT_EGR_VVT_SYSTEM_COMPRESSION, 15, 7},
};

// The row count passed to the search; it has to change together with the table.
const uint32_t MonitorStatusThisCycle::TEST_INFO_ARRAY_SIZE = 18;

MonitorStatusThisCycle::MonitorStatusThisCycle(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_MONITOR_STATUS_THIS_CYCLE, 0),
                                                MONITORSTATUSTHISCYCLE_CAPTION, false))
{
}

MonitorStatusThisCycle::~MonitorStatusThisCycle() = default;

unsigned MonitorStatusThisCycle::timeout() const
{
    return 2500;
}

ParameterIdentifier::Id MonitorStatusThisCycle::pid()
{
    return ParameterIdentifier::PID_MONITOR_STATUS_THIS_CYCLE;
}

std::string MonitorStatusThisCycle::description()
{
    return MONITORSTATUSTHISCYCLE_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> MonitorStatusThisCycle::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> MonitorStatusThisCycle::values(IEcu const&, UnitSystem)
{
    return {};
}

IgnitionType MonitorStatusThisCycle::getIgnitionType(IEcu const& ecu) const
{
    return isTestAvailable(ecu, RMT_COMPRESSION_IGNITION) ? IGNITION_COMPRESSION : IGNITION_SPARK;
}

bool MonitorStatusThisCycle::isTestAvailable(IEcu const& ecu, ReadinessMonitorTest test) const
{
    return IsMonitorTestAvailable(FindEcuValue(m_values, ecu), TEST_INFO_ARRAY, TEST_INFO_ARRAY_SIZE, test);
}

bool MonitorStatusThisCycle::isTestComplete(IEcu const& ecu, ReadinessMonitorTest test) const
{
    // False covers both a monitor that is not enabled and one that has not completed;
    // isTestAvailable tells the two apart.
    return IsMonitorTestComplete(FindEcuValue(m_values, ecu), TEST_INFO_ARRAY, TEST_INFO_ARRAY_SIZE, test);
}

int MonitorStatusThisCycle::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A newer answer replaces the whole word, while a payload under four bytes gives -1 and leaves
    // the earlier word readable.
    return StoreStatusWord(m_values, *ecu, payload);
}

} // namespace obd
