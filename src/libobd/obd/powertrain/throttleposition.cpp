/*
 * Turns one byte into a throttle percentage and keeps the latest one per ECU. fromPayload writes
 * the map, position reads it with 0 as fallback, and values first checks that an entry exists, so
 * that the fallback is never listed as a reading.
 */
#include "obd/powertrain/throttleposition.h"

#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr const char* THROTTLE_POSITION_CAPTION = "Absolute Throttle Position";
} // namespace

ThrottlePosition::ThrottlePosition(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_THROTTLE_POSITION),
                                                THROTTLE_POSITION_CAPTION, true))
{
    // Percent needs no conversion, so both unit systems get the same range.
    m_sensorInfo->add(UNIT_SYSTEM_METRIC, UNIT_PERCENT, 0, 100);
    m_sensorInfo->add(UNIT_SYSTEM_IMPERIAL, UNIT_PERCENT, 0, 100);
}

ThrottlePosition::~ThrottlePosition() = default;

ParameterIdentifier::Id ThrottlePosition::pid()
{
    return ParameterIdentifier::PID_THROTTLE_POSITION;
}

std::string ThrottlePosition::description()
{
    return THROTTLE_POSITION_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> ThrottlePosition::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int ThrottlePosition::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // Maps 0 to 255 onto 0 to 100 percent: byte 51 gives 5100 / 255 = 20. The product is an int of
    // at most 25500, and dividing by a double keeps the fraction.
    m_values[ecu->id()] = static_cast<double>(payload[0] * 100) / 255.0;
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> ThrottlePosition::values(const IEcu& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr)
        return {}; // this ECU did not answer
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_THROTTLE_POSITION),
                                                             position(ecu), 1)};
}

double ThrottlePosition::position(const IEcu& ecu) const
{
    // Looks up without inserting, as operator[] would add an entry and make a silent ECU look as
    // if it had answered.
    auto it = m_values.find(ecu.id());
    return it == m_values.end() ? 0.0 : it->second;
}

} // namespace obd
