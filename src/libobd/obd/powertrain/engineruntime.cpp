/*
 * Keeps the latest engine run time in seconds per ECU id and reports it as text. fromPayload()
 * stores the decoded count, runtime() reads it back, and values() formats what runtime() returns.
 */
#include "obd/powertrain/engineruntime.h"

#include <sstream>

#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

EngineRuntime::EngineRuntime(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_RUNTIME), "Time Since Engine Start", false,
                                  UnitRange{UNIT_SECOND, 0, 65535.0}))
{
}

EngineRuntime::~EngineRuntime() = default;

ParameterIdentifier::Id EngineRuntime::pid()
{
    return ParameterIdentifier::PID_ENGINE_RUNTIME;
}

std::string EngineRuntime::description()
{
    return "Time Since Engine Start";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineRuntime::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EngineRuntime::values(IEcu const& ecu, UnitSystem)
{
    // A run time of 0 is a valid answer, so presence is tested in the map and not by comparing
    // runtime() with 0.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    std::ostringstream text;
    text << runtime(ecu);
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), text.str())};
}

unsigned int EngineRuntime::runtime(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int EngineRuntime::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A payload under two bytes returns before the store, which keeps the last good value for this
    // ECU.
    if (payload.size() < 2) {
        return -1;
    }
    // The raw 16-bit count is already in seconds and needs no scaling: 3600 means one hour, and
    // the limit of 65535 is a little over 18 hours.
    m_values[ecu->id()] = BytesToUint16(payload);
    return 2;
}

} // namespace obd
