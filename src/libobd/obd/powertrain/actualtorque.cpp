/*
 * Decodes a one-byte engine torque into a signed percentage and reports it per ECU. fromPayload
 * removes the offset and stores the result, torque looks it up, and values adds the uid and one
 * decimal. Percent needs no conversion, so the unit system is ignored.
 */
#include "obd/powertrain/actualtorque.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

ActualTorque::ActualTorque(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ACTUAL_TORQUE), "Actual Engine Torque", true,
                                  UnitRange{UNIT_PERCENT, -125.0, 130.0}))
{
}

ActualTorque::~ActualTorque() = default;

ParameterIdentifier::Id ActualTorque::pid()
{
    return ParameterIdentifier::PID_ACTUAL_TORQUE;
}

std::string ActualTorque::description()
{
    return "Actual Engine Torque";
}

std::vector<std::shared_ptr<SensorInfo const>> ActualTorque::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> ActualTorque::values(IEcu const& ecu, UnitSystem)
{
    // 0 % is a normal torque reading, so the 0 that torque returns for a missing entry cannot
    // serve as the test.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), torque(ecu), 1)};
}

double ActualTorque::torque(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int ActualTorque::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // Byte 0 gives -125, 125 gives 0 and 255 gives 130, matching the constructor's range.
    m_values[ecu->id()] = payload[0] - 125.0;
    return 1;
}

} // namespace obd
