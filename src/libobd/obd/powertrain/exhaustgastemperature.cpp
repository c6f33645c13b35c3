/*
 * Shared base for the exhaust gas temperature PIDs: it decodes four two-byte temperatures and
 * keeps them in °C in one record per ECU. The leaves supply the PID, once as a constructor
 * argument and again through pid() for values(); the two must agree, or values would not match
 * their sensor descriptions.
 */
#include "obd/powertrain/exhaustgastemperature.h"

namespace obd {

namespace {
// One leading support byte plus four two-byte temperatures: 1 + 4 * 2 = 9.
constexpr std::size_t EXHAUSTGASTEMPERATURE_PAYLOAD_LENGTH = 9;
} // namespace

// The PID comes in as an argument because a virtual call to pid() would not reach the leaf while
// this base is still being built.
ExhaustGasTemperature::ExhaustGasTemperature(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    for (const char* caption : {"Sensor 1", "Sensor 2", "Sensor 3", "Sensor 4"})
        m_sensors.push_back(createSensorInfo(pid, caption));
}

ExhaustGasTemperature::~ExhaustGasTemperature() = default;

std::shared_ptr<SensorInfo const> ExhaustGasTemperature::createSensorInfo(ParameterIdentifier::Id pid,
                                                                          const std::string& caption) const
{
    // The current list size is the next sub-id, so the four calls yield 0 to 3. This works only if
    // each result is appended before the next call.
    return multivalue::wideTemperatureInfo(Pid2Uid(pid, static_cast<int>(m_sensors.size())), caption);
}

std::vector<std::shared_ptr<SensorInfo const>> ExhaustGasTemperature::sensorInfo(const IEcu&)
{
    return m_sensors;
}

// Word i starts at byte 1 + 2 * i and counts tenths of a degree above -40 °C: a raw 4400 gives 440
// - 40 = 400 °C.
int ExhaustGasTemperature::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    return multivalue::decodePayload(
        m_records, *ecu, payload, EXHAUSTGASTEMPERATURE_PAYLOAD_LENGTH,
        [&](std::size_t i) { return static_cast<double>(multivalue::word(payload, 1 + 2 * i)) * 0.1 - 40.0; });
}

std::vector<std::shared_ptr<SensorValue>> ExhaustGasTemperature::values(const IEcu& ecu, UnitSystem unitSystem)
{
    return multivalue::temperatureValues(m_records.find(ecu), pid(), unitSystem, 1);
}

// Sensor numbers start at 1 and record slots at 0, hence the shift by one in these four accessors.
double ExhaustGasTemperature::temperatureSensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

double ExhaustGasTemperature::temperatureSensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

double ExhaustGasTemperature::temperatureSensor3(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

double ExhaustGasTemperature::temperatureSensor4(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

} // namespace obd
