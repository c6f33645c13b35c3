/*
 * Decodes the two-byte answer of a narrow-band oxygen sensor and keeps the latest reading for each
 * ECU. fromPayload fills m_values under the ECU's id, and values, voltage and shortTermFuelTrim
 * look that entry up again. The two sensor descriptions are built once, since their ranges are
 * fixed.
 */
#include "obd/powertrain/oxygensensor.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The PID is passed in because the leaf's pid() cannot be reached while this base is being
// constructed. It must equal what pid() returns later, or values would carry other UIDs than
// sensorInfo.
OxygenSensor::OxygenSensor(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_voltageInfo(
          MakeSensorInfo(Pid2Uid(pid, 0), "Oxygen Sensor Output Voltage", true, UnitRange{UNIT_VOLT, 0, 1.275}))
    , m_trimInfo(MakeSensorInfo(Pid2Uid(pid, 1), "Short Term Fuel Trim", true, UnitRange{UNIT_PERCENT, -100, 99.22}))
{
}

OxygenSensor::~OxygenSensor() = default;

std::vector<std::shared_ptr<SensorInfo const>> OxygenSensor::sensorInfo(IEcu const&)
{
    return {m_voltageInfo, m_trimInfo};
}

std::vector<std::shared_ptr<SensorValue>> OxygenSensor::values(IEcu const& ecu, UnitSystem)
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return {};
    }
    std::vector<std::shared_ptr<SensorValue>> result{
        ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 0), stored->voltage, 3)};
    if (stored->trimPresent) {
        result.push_back(ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 1), stored->trim, 1));
    }
    return result;
}

double OxygenSensor::voltage(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->voltage;
}

double OxygenSensor::shortTermFuelTrim(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored != nullptr && stored->trimPresent ? stored->trim : 0;
}

int OxygenSensor::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Checked before m_values is touched, so a short answer keeps the previous reading.
    if (payload.size() < 2) {
        return -1;
    }
    Reading& reading = m_values[ecu->id()];
    reading.voltage = payload[0] * 0.005;
    reading.trimPresent = payload[1] != 0xFF;
    // An absent trim leaves the old number in place, so readers must test trimPresent first. Byte
    // 0 gives -100 %, 128 gives 0 and 192 gives 50 %.
    if (reading.trimPresent) {
        reading.trim = (payload[1] - 128) * 100.0 * 0.0078125;
    }
    return 2;
}

} // namespace obd
