/*
 * Turns a one-byte answer into a throttle position in percent and keeps the latest one per ECU.
 * fromPayload() writes the map entry under the ECU id, position() reads it, and values() publishes
 * it. The sensor description is the same for all ECUs, so it is built once in the constructor.
 */
#include "obd/powertrain/commandedthrottleactuatorcontrol.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

CommandedThrottleActuatorControl::CommandedThrottleActuatorControl(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_COMMANDED_THROTTLE_ACTUATOR_CONTROL),
                                  "Commanded Throttle Actuator Control", true, UnitRange{UNIT_PERCENT, 0, 100}))
{
}

CommandedThrottleActuatorControl::~CommandedThrottleActuatorControl() = default;

ParameterIdentifier::Id CommandedThrottleActuatorControl::pid()
{
    return ParameterIdentifier::PID_COMMANDED_THROTTLE_ACTUATOR_CONTROL;
}

std::string CommandedThrottleActuatorControl::description()
{
    return "Commanded Throttle Actuator Control";
}

std::vector<std::shared_ptr<SensorInfo const>> CommandedThrottleActuatorControl::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> CommandedThrottleActuatorControl::values(IEcu const& ecu, UnitSystem)
{
    // Needed because position() cannot tell a missing entry from a commanded position of 0 %;
    // without it an ECU that never answered would be shown as closed.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), position(ecu), 1)};
}

double CommandedThrottleActuatorControl::position(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int CommandedThrottleActuatorControl::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // An empty payload is refused before the map is touched, so the previous position stays in
    // place.
    if (payload.size() < 1) {
        return -1;
    }
    // Scales 0 to 255 onto 0 to 100 %: a raw 51 gives 5100 / 255.0 = 20.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
