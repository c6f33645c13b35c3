/*
 * Decodes the flow of two air-flow sensors from one answer into a record per ECU, kept in g/s.
 * fromPayload() writes the record, and values(), sensorA() and sensorB() read it through flow(),
 * which converts to lb/min for the imperial system. Index 0 is sensor A and index 1 sensor B in
 * the captions, the payload and the record alike.
 */
#include "obd/powertrain/massairflow.h"

namespace obd {

namespace {
// Byte 0 plus two two-byte words.
constexpr std::size_t MASS_AIR_FLOW_PAYLOAD_LENGTH = 5;
// In g/s, the largest word times the step: 65535 * 0.03125.
constexpr double FLOW_MAX = 2047.96875;
} // namespace

MassAirFlow::MassAirFlow(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Sensor A", "Sensor B"};
    for (int i = 0; i < 2; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_MASS_AIR_FLOW, i), captions[i],
                                                    UNIT_GRAM_PER_SECOND, 0, FLOW_MAX, UNIT_LB_PER_MINUTE, 0,
                                                    FLOW_MAX * multivalue::GPS_TO_LB_PER_MIN));
}

MassAirFlow::~MassAirFlow() = default;

ParameterIdentifier::Id MassAirFlow::pid()
{
    return ParameterIdentifier::PID_MASS_AIR_FLOW;
}

std::string MassAirFlow::description()
{
    return "Air Flow Rate from Mass Flow Sensor";
}

std::vector<std::shared_ptr<SensorInfo const>> MassAirFlow::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int MassAirFlow::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    return multivalue::decodePayload(m_records, *ecu, payload, MASS_AIR_FLOW_PAYLOAD_LENGTH, [&](std::size_t i) {
        // Sensor A is read from byte 1 and B from byte 3. The step is 1/32 g/s, which a double
        // holds exactly: a word of 320 gives 10 g/s, about 1.32 lb/min.
        return static_cast<double>(multivalue::word(payload, 1 + 2 * i)) * 0.03125;
    });
}

std::vector<std::shared_ptr<SensorValue>> MassAirFlow::values(const IEcu& ecu, UnitSystem unitSystem)
{
    // One lb/min is about 7.56 g/s, yet the imperial figure is given fewer decimals than the
    // metric one.
    const int precision = multivalue::isImperial(unitSystem) ? 1 : 2;
    return multivalue::numericValues<double>(m_records.find(ecu), ParameterIdentifier::PID_MASS_AIR_FLOW, precision,
                                             [&](int i) { return flow(ecu, i, unitSystem); });
}

double MassAirFlow::flow(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), index, unitSystem, multivalue::GPS_TO_LB_PER_MIN);
}

double MassAirFlow::sensorA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return flow(ecu, 0, unitSystem);
}

double MassAirFlow::sensorB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return flow(ecu, 1, unitSystem);
}

} // namespace obd
