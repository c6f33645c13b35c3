/*
 * Decodes one exhaust pressure per bank from an ECU's answer and reports them in kPa or psi.
 * fromPayload() fills a record per ECU in kPa, and values() and the bank accessors read it back
 * through pressure(), which converts at that point. Index 0 is bank 1 and index 1 is bank 2 in the
 * captions, the sensor ids and the record alike.
 */
#include "obd/powertrain/exhaustpressure.h"

namespace obd {

namespace {
// One leading byte, then a two-byte word for each of the two banks.
constexpr std::size_t EXHAUST_PRESSURE_PAYLOAD_LENGTH = 5;
// The largest raw word, 65535, times 0.01.
constexpr double EXHAUST_PRESSURE_PRESSURE_MAX = 655.35;
} // namespace

ExhaustPressure::ExhaustPressure(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Sensor Bank 1", "Sensor Bank 2"};
    for (int i = 0; i < 2; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_EXHAUST_PRESSURE, i), captions[i],
                                                    UNIT_KPA, 0, EXHAUST_PRESSURE_PRESSURE_MAX, UNIT_PSI, 0,
                                                    EXHAUST_PRESSURE_PRESSURE_MAX * multivalue::KPA_TO_PSI));
}

ExhaustPressure::~ExhaustPressure() = default;

ParameterIdentifier::Id ExhaustPressure::pid()
{
    return ParameterIdentifier::PID_EXHAUST_PRESSURE;
}

std::string ExhaustPressure::description()
{
    return "Exhaust Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> ExhaustPressure::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int ExhaustPressure::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Bank i has its word at offset 1 + 2 * i, so 1 and 3. A raw word of 10000 gives 100.00 kPa.
    return multivalue::decodePayload(m_records, *ecu, payload, EXHAUST_PRESSURE_PAYLOAD_LENGTH, [&](std::size_t i) {
        return static_cast<double>(multivalue::word(payload, 1 + 2 * i)) * 0.01;
    });
}

std::vector<std::shared_ptr<SensorValue>> ExhaustPressure::values(const IEcu& ecu, UnitSystem unitSystem)
{
    const int precision = multivalue::isImperial(unitSystem) ? 3 : 2;
    return multivalue::numericValues<double>(m_records.find(ecu), ParameterIdentifier::PID_EXHAUST_PRESSURE, precision,
                                             [&](int i) { return pressure(ecu, i, unitSystem); });
}

double ExhaustPressure::pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), index, unitSystem, multivalue::KPA_TO_PSI);
}

double ExhaustPressure::pressureBank1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 0, unitSystem);
}

double ExhaustPressure::pressureBank2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 1, unitSystem);
}

} // namespace obd
