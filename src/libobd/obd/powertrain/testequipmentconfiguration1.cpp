/*
 * Keeps four full-scale maxima per ECU, decoded together from one four-byte answer. fromPayload
 * replaces zero bytes by defaults before storing, and the getters use the same defaults for an ECU
 * with no entry, so a caller gets a usable maximum whether or not an answer has arrived.
 */
#include "obd/powertrain/testequipmentconfiguration1.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {

const char* const TESTEQUIPMENTCONFIGURATION1_CAPTION = "External Test Equipment Configuration Information #1";

// These defaults serve both fromPayload and the getters; they are final values, so the pressure
// default is not multiplied by 10.
constexpr unsigned DEFAULT_EQUIVALENCE_RATIO_MAX = 2;
constexpr unsigned DEFAULT_VOLTAGE_MAX = 8;
constexpr unsigned DEFAULT_CURRENT_MAX = 128;
constexpr unsigned DEFAULT_PRESSURE_MAX = 255;

// Zero stands for "not announced", so a getter never returns 0 as a maximum.
unsigned orDefault(unsigned value, unsigned fallback)
{
    return value == 0 ? fallback : value;
}

} // namespace

TestEquipmentConfiguration1::TestEquipmentConfiguration1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_TEST_EQUIPMENT_CONFIGURATION1, 0),
                                                TESTEQUIPMENTCONFIGURATION1_CAPTION, false))
{
}

TestEquipmentConfiguration1::~TestEquipmentConfiguration1() = default;

ParameterIdentifier::Id TestEquipmentConfiguration1::pid()
{
    return ParameterIdentifier::PID_TEST_EQUIPMENT_CONFIGURATION1;
}

std::string TestEquipmentConfiguration1::description()
{
    return TESTEQUIPMENTCONFIGURATION1_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> TestEquipmentConfiguration1::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> TestEquipmentConfiguration1::values(IEcu const&, UnitSystem)
{
    return {};
}

unsigned TestEquipmentConfiguration1::equivalenceRatioMax(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? DEFAULT_EQUIVALENCE_RATIO_MAX : stored->equivalenceRatio;
}

unsigned TestEquipmentConfiguration1::oxygenSensorVoltageMax(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? DEFAULT_VOLTAGE_MAX : stored->oxygenSensorVoltage;
}

unsigned TestEquipmentConfiguration1::oxygenSensorCurrentMax(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? DEFAULT_CURRENT_MAX : stored->oxygenSensorCurrent;
}

unsigned TestEquipmentConfiguration1::intakeManifoldAbsolutePressureMax(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? DEFAULT_PRESSURE_MAX : stored->intakeManifoldAbsolutePressure;
}

// Needs all four bytes: a shorter payload returns -1 and leaves any earlier maxima unchanged, so
// an entry is never partly filled.
int TestEquipmentConfiguration1::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 4) {
        return -1;
    }
    // Bytes A to D fill the fields in declaration order. Only D is scaled, by 10, and a zero stays
    // zero after that, so the default still applies: 00 00 00 28 gives 2, 8, 128 and 400, while a
    // D of 00 gives 255.
    m_values[ecu->id()] =
        Maxima{orDefault(payload[0], DEFAULT_EQUIVALENCE_RATIO_MAX), orDefault(payload[1], DEFAULT_VOLTAGE_MAX),
               orDefault(payload[2], DEFAULT_CURRENT_MAX), orDefault(payload[3] * 10u, DEFAULT_PRESSURE_MAX)};
    return 4;
}

} // namespace obd
