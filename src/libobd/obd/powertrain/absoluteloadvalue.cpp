/*
 * Decodes a two-byte load figure into percent and reports it per ECU. fromPayload fills m_values,
 * load reads it, and values wraps the result with one decimal. The unit system is ignored, since
 * percent is the same in both.
 */
#include "obd/powertrain/absoluteloadvalue.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

AbsoluteLoadValue::AbsoluteLoadValue(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ABSOLUTE_LOAD_VALUE), "Absolute Load Value", true,
                                  UnitRange{UNIT_PERCENT, 0, 25700.0}))
{
}

AbsoluteLoadValue::~AbsoluteLoadValue() = default;

ParameterIdentifier::Id AbsoluteLoadValue::pid()
{
    return ParameterIdentifier::PID_ABSOLUTE_LOAD_VALUE;
}

std::string AbsoluteLoadValue::description()
{
    return "Absolute Load Value";
}

std::vector<std::shared_ptr<SensorInfo const>> AbsoluteLoadValue::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AbsoluteLoadValue::values(IEcu const& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), load(ecu), 1)};
}

double AbsoluteLoadValue::load(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    // 0 stands in for a missing figure, so callers that must tell it from a real 0 % use values,
    // which is empty then.
    return stored == nullptr ? 0 : *stored;
}

int AbsoluteLoadValue::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // 255 counts make 100 %, and the 16-bit count goes well past that: 65535 * 100 / 255.0 =
    // 25700, the constructor's upper limit.
    m_values[ecu->id()] = (BytesToUint16(payload) * 100u) / 255.0;
    return 2;
}

} // namespace obd
