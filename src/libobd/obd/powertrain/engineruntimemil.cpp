/*
 * Keeps, per ECU id, the latest count of minutes the engine has run while the MIL was on.
 * fromPayload() stores the count, and values() turns the number from runtime() into text for
 * display.
 */
#include "obd/powertrain/engineruntimemil.h"

#include <sstream>

#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

EngineRuntimeMil::EngineRuntimeMil(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_RUNTIME_MIL),
                                  "Engine run time while MIL activated", false, UnitRange{UNIT_MINUTE, 0, 65535.0}))
{
}

EngineRuntimeMil::~EngineRuntimeMil() = default;

ParameterIdentifier::Id EngineRuntimeMil::pid()
{
    return ParameterIdentifier::PID_ENGINE_RUNTIME_MIL;
}

std::string EngineRuntimeMil::description()
{
    return "Engine run time while MIL activated";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineRuntimeMil::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EngineRuntimeMil::values(IEcu const& ecu, UnitSystem)
{
    // Without this test an ECU that never answered would show "0", which is also the proper
    // reading when no such minutes have accumulated.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    std::ostringstream text;
    text << runtime(ecu);
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), text.str())};
}

unsigned int EngineRuntimeMil::runtime(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int EngineRuntimeMil::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Both bytes are needed for the count; a shorter payload fails here and leaves any earlier
    // value as it was.
    if (payload.size() < 2) {
        return -1;
    }
    // Stored unscaled in minutes, not seconds as in EngineRuntime: a raw 90 means an hour and a
    // half.
    m_values[ecu->id()] = BytesToUint16(payload);
    return 2;
}

} // namespace obd
