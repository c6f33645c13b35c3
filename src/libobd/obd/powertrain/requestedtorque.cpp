/*
 * Keeps the requested engine torque of each ECU as a signed percentage. fromPayload() removes the
 * offset from the raw byte and stores the result; values() and torque() read it back by ECU. The
 * unit system plays no part.
 */
#include "obd/powertrain/requestedtorque.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

RequestedTorque::RequestedTorque(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_REQUESTED_TORQUE), "Requested Engine Torque", true,
                                  UnitRange{UNIT_PERCENT, -125.0, 130.0}))
{
}

RequestedTorque::~RequestedTorque() = default;

ParameterIdentifier::Id RequestedTorque::pid()
{
    return ParameterIdentifier::PID_REQUESTED_TORQUE;
}

std::string RequestedTorque::description()
{
    return "Requested Engine Torque";
}

std::vector<std::shared_ptr<SensorInfo const>> RequestedTorque::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> RequestedTorque::values(IEcu const& ecu, UnitSystem)
{
    // A raw byte of 125 is a real 0 percent, the same number torque() returns for an unknown ECU,
    // so the entry itself must be checked.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), torque(ecu), 1)};
}

double RequestedTorque::torque(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int RequestedTorque::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // The offset lets an unsigned byte carry negative torque: 0 gives -125, 125 gives 0 and 255
    // gives 130, the declared limits.
    m_values[ecu->id()] = payload[0] - 125.0;
    return 1;
}

} // namespace obd
