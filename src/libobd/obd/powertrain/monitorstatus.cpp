/*
 * Keeps one 32-bit status word per ECU and answers questions about the lamp, the code count, the
 * ignition type and the monitors by testing its bits. fromPayload fills the map through
 * StoreStatusWord, and the queries look the word up with FindEcuValue. The readiness queries pass
 * it on with the monitor table to free functions, which take the table as a parameter so that a
 * class with its own table and map can use them too.
 */
#include "obd/powertrain/monitorstatus.h"

#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const MONITORSTATUS_CAPTION = "Monitor status since DTCs cleared";
constexpr uint32_t MIL_BIT = 31;
} // namespace

// Bits count from the least significant of the word: misfire is available by bit 16 and not
// completed by bit 20. Some spark and compression monitors share bits, such as RMT_CATALYST and
// RMT_NMHC_CATALYST with 8 and 0, and then get the same answer. The lookup does not look at the
// ignition type, so a caller has to choose the fitting tests with getIgnitionType.
const MonitorStatus::MonitorTestInfo MonitorStatus::TEST_INFO_ARRAY[] = {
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

// Has to equal the number of rows above, since it bounds the search in FindMonitorTest: a larger
// number reads past the table, a smaller one hides the last rows.
const uint32_t MonitorStatus::TEST_INFO_ARRAY_SIZE = 18;

const MonitorStatus::MonitorTestInfo* FindMonitorTest(const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                                                      ReadinessMonitorTest test)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].test == test) {
            return &rows[i];
        }
    }
    return nullptr;
}

bool IsStatusBitSet(uint32_t word, uint32_t bit)
{
    // The range test has to come first, because shifting a 32-bit value by 32 or more is
    // undefined.
    return bit < 32 && ((word >> bit) & 1u) != 0;
}

bool IsMonitorTestAvailable(const uint32_t* word, const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                            ReadinessMonitorTest test)
{
    const auto* row = FindMonitorTest(rows, count, test);
    // The null tests stand before the dereferences and guard them by short-circuit.
    return word != nullptr && row != nullptr && IsStatusBitSet(*word, row->availableBit);
}

bool IsMonitorTestComplete(const uint32_t* word, const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                           ReadinessMonitorTest test)
{
    if (!IsMonitorTestAvailable(word, rows, count, test)) {
        return false;
    }
    // Word and row are both non-null here, since the availability test passed. For misfire,
    // 0x00010000 is complete, while 0x00110000 is available but not complete.
    return !IsStatusBitSet(*word, FindMonitorTest(rows, count, test)->completeBit);
}

int StoreStatusWord(std::map<unsigned int, uint32_t>& words, const IEcu& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.size() < 4) {
        return -1;
    }
    words[ecu.id()] = BytesToUint32(payload);
    return 4;
}

MonitorStatus::MonitorStatus(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_MONITOR_STATUS, 0),
                                                MONITORSTATUS_CAPTION, false))
{
}

MonitorStatus::~MonitorStatus() = default;

unsigned MonitorStatus::timeout() const
{
    return 2500;
}

ParameterIdentifier::Id MonitorStatus::pid()
{
    return ParameterIdentifier::PID_MONITOR_STATUS;
}

std::string MonitorStatus::description()
{
    return MONITORSTATUS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> MonitorStatus::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> MonitorStatus::values(IEcu const&, UnitSystem)
{
    return {};
}

bool MonitorStatus::isMalfunctionIndicatorLightOn(IEcu const& ecu) const
{
    const auto* word = FindEcuValue(m_values, ecu);
    return word != nullptr && IsStatusBitSet(*word, MIL_BIT);
}

unsigned MonitorStatus::getNumberOfErrors(IEcu const& ecu) const
{
    const auto* word = FindEcuValue(m_values, ecu);
    // The top byte without its highest bit, which is the lamp: 0x83000000 gives 3 codes with the
    // lamp on. The mask limits the count to 127.
    return word == nullptr ? 0 : (*word >> 24) & 0x7Fu;
}

IgnitionType MonitorStatus::getIgnitionType(IEcu const& ecu) const
{
    // The table row for compression ignition serves as the type flag: bit 19 set, as in
    // 0x00080000, means compression.
    return isTestAvailable(ecu, RMT_COMPRESSION_IGNITION) ? IGNITION_COMPRESSION : IGNITION_SPARK;
}

bool MonitorStatus::isTestAvailable(IEcu const& ecu, ReadinessMonitorTest test) const
{
    return IsMonitorTestAvailable(FindEcuValue(m_values, ecu), TEST_INFO_ARRAY, TEST_INFO_ARRAY_SIZE, test);
}

bool MonitorStatus::isTestComplete(IEcu const& ecu, ReadinessMonitorTest test) const
{
    return IsMonitorTestComplete(FindEcuValue(m_values, ecu), TEST_INFO_ARRAY, TEST_INFO_ARRAY_SIZE, test);
}

int MonitorStatus::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    return StoreStatusWord(m_values, *ecu, payload);
}

} // namespace obd
