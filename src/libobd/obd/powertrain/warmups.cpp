/*
 * Keeps a one-byte count of warm-ups per ECU and presents it as text. fromPayload() stores the
 * byte, count() reads it back and values() turns it into a string. Without an entry count() gives
 * 0 while values() gives an empty list, which keeps a real count of 0 distinct.
 */
#include "obd/powertrain/warmups.h"

#include "obd/powertrain/findecuvalue.h"

#include "obd/link/byteconversion.h"

namespace obd {

namespace {
constexpr const char* WARM_UPS_CAPTION = "Number of warm-ups since DTCs cleared";
} // namespace

WarmUps::WarmUps(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_WARM_UPS), WARM_UPS_CAPTION, false))
{
    // A count has no unit, so both systems get the same range; 255 is the most one byte can hold.
    m_sensorInfo->add(UNIT_SYSTEM_METRIC, UNIT_NONE, 0, 255);
    m_sensorInfo->add(UNIT_SYSTEM_IMPERIAL, UNIT_NONE, 0, 255);
}

WarmUps::~WarmUps() = default;

ParameterIdentifier::Id WarmUps::pid()
{
    return ParameterIdentifier::PID_WARM_UPS;
}

std::string WarmUps::description()
{
    return WARM_UPS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> WarmUps::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int WarmUps::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    m_values[ecu->id()] = payload[0];
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> WarmUps::values(const IEcu& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr)
        return {}; // this ECU did not answer
    // The cast to int loses nothing, since the stored number came from a single byte.
    return {std::make_shared<TextualSensorValue>(Pid2Uid(ParameterIdentifier::PID_WARM_UPS),
                                                 NumberToString(static_cast<int>(count(ecu))))};
}

unsigned WarmUps::count(const IEcu& ecu) const
{
    auto it = m_values.find(ecu.id());
    return it == m_values.end() ? 0u : it->second;
}

} // namespace obd
