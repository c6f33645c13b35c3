/*
 * Decodes a one-byte signed EGR error into a percentage and keeps the latest one per ECU.
 * fromPayload() stores it, error() reads it, and values() reports it only for an ECU with a stored
 * entry.
 */
#include "obd/powertrain/egrerror.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

EgrError::EgrError(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_EGR_ERROR), "EGR Error", true,
                                  UnitRange{UNIT_PERCENT, -100, 99.22}))
{
}

EgrError::~EgrError() = default;

ParameterIdentifier::Id EgrError::pid()
{
    return ParameterIdentifier::PID_EGR_ERROR;
}

std::string EgrError::description()
{
    return "EGR Error";
}

std::vector<std::shared_ptr<SensorInfo const>> EgrError::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EgrError::values(IEcu const& ecu, UnitSystem)
{
    // Zero is a valid error, so the result of error() could not show whether the ECU has answered.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), error(ecu), 1)};
}

double EgrError::error(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int EgrError::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // Raw 128 means no error: 0 gives -100, 192 gives 50 and 255 gives 99.21875, the rounded upper
    // limit of the sensor.
    m_values[ecu->id()] = (payload[0] - 128) * 100.0 * 0.0078125;
    return 1;
}

} // namespace obd
