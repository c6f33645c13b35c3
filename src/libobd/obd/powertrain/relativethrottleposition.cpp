/*
 * Keeps the relative throttle position of each ECU as a percentage. A payload byte is scaled on
 * arrival and stored under the ECU's id, where a later answer replaces it. values() reports the
 * stored number whichever unit system is asked for.
 */
#include "obd/powertrain/relativethrottleposition.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

RelativeThrottlePosition::RelativeThrottlePosition(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_RELATIVE_THROTTLE_POSITION),
                                  "Relative Throttle Position", true, UnitRange{UNIT_PERCENT, 0, 100}))
{
}

RelativeThrottlePosition::~RelativeThrottlePosition() = default;

ParameterIdentifier::Id RelativeThrottlePosition::pid()
{
    return ParameterIdentifier::PID_RELATIVE_THROTTLE_POSITION;
}

std::string RelativeThrottlePosition::description()
{
    return "Relative Throttle Position";
}

std::vector<std::shared_ptr<SensorInfo const>> RelativeThrottlePosition::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> RelativeThrottlePosition::values(IEcu const& ecu, UnitSystem)
{
    // Tells "no answer yet" from a real 0 percent, which position() alone can't do.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), position(ecu), 1)};
}

double RelativeThrottlePosition::position(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int RelativeThrottlePosition::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A payload that is too short leaves the earlier reading in place.
    if (payload.size() < 1) {
        return -1;
    }
    // Maps 0 to 255 onto 0 to 100 percent: 51 gives 5100 / 255.0 = 20. The 255.0 keeps the
    // division in floating point.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
