/*
 * Turns one answer holding four pressures into a record per ECU and serves the figures in kPa or
 * psi. The constructor prepares the sensor descriptions; fromPayload() later stores the decoded
 * numbers, and values() and the named getters read them back through pressure(). An index from 0
 * to 3 ties the steps together: it selects the payload word, the record slot, the caption and the
 * sensor uid, so a change of order has to be made in step everywhere.
 */
#include "obd/powertrain/injectionpressurecontrolsystem.h"

namespace obd {

namespace {
// Byte 0 plus four two-byte words: 1 + 4 * 2 = 9.
constexpr std::size_t INJECTION_PRESSURE_CONTROL_SYSTEM_PAYLOAD_LENGTH = 9;
// In kPa, the largest word times the step: 65535 * 10.
constexpr double INJECTION_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX = 655350.0;
} // namespace

InjectionPressureControlSystem::InjectionPressureControlSystem(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // Same order as the payload words; the getters rely on it through their fixed indices.
    const char* captions[] = {"Commanded Injection Control Pressure A", "Injection Pressure A",
                              "Commanded Injection Control Pressure B", "Injection Pressure B"};
    for (int i = 0; i < 4; ++i)
        m_sensors.push_back(
            multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_INJECTION_PRESSURE_CONTROL_SYSTEM, i), captions[i],
                                    UNIT_KPA, 0, INJECTION_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX, UNIT_PSI, 0,
                                    INJECTION_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX * multivalue::KPA_TO_PSI));
}

InjectionPressureControlSystem::~InjectionPressureControlSystem() = default;

ParameterIdentifier::Id InjectionPressureControlSystem::pid()
{
    return ParameterIdentifier::PID_INJECTION_PRESSURE_CONTROL_SYSTEM;
}

std::string InjectionPressureControlSystem::description()
{
    return "Injection Pressure Control";
}

std::vector<std::shared_ptr<SensorInfo const>> InjectionPressureControlSystem::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int InjectionPressureControlSystem::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Word i starts at byte 1 + 2 * i, so the last one, i = 3, takes bytes 7 and 8. One count is
    // 10 kPa: a word of 100 is stored as 1000. The product can reach 655350, hence the 32-bit
    // type.
    return multivalue::decodePayload(
        m_records, *ecu, payload, INJECTION_PRESSURE_CONTROL_SYSTEM_PAYLOAD_LENGTH,
        [&](std::size_t i) { return static_cast<uint32_t>(multivalue::word(payload, 1 + 2 * i)) * 10u; });
}

std::vector<std::shared_ptr<SensorValue>> InjectionPressureControlSystem::values(const IEcu& ecu, UnitSystem unitSystem)
{
    // Stored kPa values are multiples of 10 and need no decimals; after conversion to psi they are
    // no longer whole.
    const int precision = multivalue::isImperial(unitSystem) ? 1 : 0;
    return multivalue::numericValues<double>(m_records.find(ecu),
                                             ParameterIdentifier::PID_INJECTION_PRESSURE_CONTROL_SYSTEM, precision,
                                             [&](int i) { return pressure(ecu, i, unitSystem); });
}

double InjectionPressureControlSystem::pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), index, unitSystem, multivalue::KPA_TO_PSI);
}

double InjectionPressureControlSystem::commandedInjectionControlPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 0, unitSystem);
}

double InjectionPressureControlSystem::injectionPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 1, unitSystem);
}

double InjectionPressureControlSystem::commandedInjectionControlPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 2, unitSystem);
}

double InjectionPressureControlSystem::injectionPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 3, unitSystem);
}

} // namespace obd
