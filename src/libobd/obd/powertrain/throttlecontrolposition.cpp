/*
 * Decodes four throttle percentages from one five-byte answer and keeps them as one record per
 * ECU. Position in the record is the link between all parts: captions, sensor ids, payload bytes
 * and getters use the same index 0 to 3, so a change of order has to be made in all of them.
 */
#include "obd/powertrain/throttlecontrolposition.h"

namespace obd {

namespace {
// One leading byte plus four value bytes; the decoder below reads up to payload[4].
constexpr std::size_t THROTTLE_CONTROL_POSITION_PAYLOAD_LENGTH = 5;
} // namespace

ThrottleControlPosition::ThrottleControlPosition(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // The order is that of the value bytes: actuator A, position A, actuator B, position B.
    const char* captions[] = {"Commanded Actuator Control A", "Relative Position A", "Commanded Actuator Control B",
                              "Relative Position B"};
    for (int i = 0; i < 4; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_THROTTLE_CONTROL_POSITION, i),
                                                    captions[i], UNIT_PERCENT, 0, 100));
}

ThrottleControlPosition::~ThrottleControlPosition() = default;

ParameterIdentifier::Id ThrottleControlPosition::pid()
{
    return ParameterIdentifier::PID_THROTTLE_CONTROL_POSITION;
}

std::string ThrottleControlPosition::description()
{
    return "Throttle";
}

std::vector<std::shared_ptr<SensorInfo const>> ThrottleControlPosition::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int ThrottleControlPosition::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Byte 0 holds no percentage, so sub-value i is read from payload[1 + i]; relative position B,
    // index 3, comes from the last byte.
    return multivalue::decodePayload(m_records, *ecu, payload, THROTTLE_CONTROL_POSITION_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return multivalue::percent(payload[1 + i]); });
}

// The unit system is ignored because percent is the same in both.
std::vector<std::shared_ptr<SensorValue>> ThrottleControlPosition::values(const IEcu& ecu, UnitSystem)
{
    return multivalue::storedValues(m_records.find(ecu), ParameterIdentifier::PID_THROTTLE_CONTROL_POSITION, 1);
}

// The index passed here and in the next three getters must match the caption order in the
// constructor.
double ThrottleControlPosition::commandedActuatorControlA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 0);
}

double ThrottleControlPosition::relativePositionA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

double ThrottleControlPosition::commandedActuatorControlB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

double ThrottleControlPosition::relativePositionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 3);
}

} // namespace obd
