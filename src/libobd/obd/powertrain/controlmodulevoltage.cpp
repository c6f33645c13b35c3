/*
 * Turns a two-byte answer in millivolts into volts and keeps the latest reading per ECU.
 * fromPayload() fills the map, voltage() reads it, and values() publishes the reading with the UID
 * of the PID. Entries are keyed by ECU id, so several control modules can report side by side.
 */
#include "obd/powertrain/controlmodulevoltage.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

ControlModuleVoltage::ControlModuleVoltage(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_CONTROL_MODULE_VOLTAGE), "Control module voltage",
                                  true, UnitRange{UNIT_VOLT, 0, 65.535}))
{
}

ControlModuleVoltage::~ControlModuleVoltage() = default;

ParameterIdentifier::Id ControlModuleVoltage::pid()
{
    return ParameterIdentifier::PID_CONTROL_MODULE_VOLTAGE;
}

std::string ControlModuleVoltage::description()
{
    return "Control module voltage";
}

std::vector<std::shared_ptr<SensorInfo const>> ControlModuleVoltage::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> ControlModuleVoltage::values(IEcu const& ecu, UnitSystem)
{
    // Keeps an ECU without a reading out of the display, as voltage() would give 0 for it.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), voltage(ecu), 2)};
}

double ControlModuleVoltage::voltage(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int ControlModuleVoltage::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Two bytes are needed for the 16-bit value; a shorter payload leaves the old reading
    // untouched.
    if (payload.size() < 2) {
        return -1;
    }
    // A raw 12600 gives 12.6 V, and the largest raw value, 65535, gives the 65.535 V announced as
    // the upper limit.
    m_values[ecu->id()] = BytesToUint16(payload) * 0.001;
    return 2;
}

} // namespace obd
