/*
 * Keeps the engine reference torque last reported by each ECU, in newton metres. fromPayload()
 * stores the 16-bit reading under the ECU's id, and values() wraps it as a numeric value under the
 * same unique id that the sensor info carries. The requested unit system is ignored.
 */
#include "obd/powertrain/referencetorque.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

ReferenceTorque::ReferenceTorque(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_REFERENCE_TORQUE), "Engine Reference Torque", true,
                                  UnitRange{UNIT_NM, 0, 65535.0}))
{
}

ReferenceTorque::~ReferenceTorque() = default;

ParameterIdentifier::Id ReferenceTorque::pid()
{
    return ParameterIdentifier::PID_REFERENCE_TORQUE;
}

std::string ReferenceTorque::description()
{
    return "Engine Reference Torque";
}

std::vector<std::shared_ptr<SensorInfo const>> ReferenceTorque::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> ReferenceTorque::values(IEcu const& ecu, UnitSystem)
{
    // torque() gives 0 for an unknown ECU, which is also a valid reading, so presence is tested
    // here first.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), torque(ecu), 1)};
}

double ReferenceTorque::torque(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int ReferenceTorque::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // One newton metre per step with no offset: 0xFFFF gives 65535, the top of the declared range.
    m_values[ecu->id()] = static_cast<double>(BytesToUint16(payload));
    return 2;
}

} // namespace obd
