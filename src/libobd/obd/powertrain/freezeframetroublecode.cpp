/*
 * Keeps, per ECU, the trouble code record belonging to a freeze frame and shows it as text.
 * fromPayload() turns the answer into a code string and stores the matching record; values() and
 * getTroubleCode() look it up by ECU id. A missing map entry means that the ECU has no code, so
 * both readers return something empty.
 */
#include "obd/powertrain/freezeframetroublecode.h"

#include "obd/framework/dtcreader.h"
#include "obd/powertrain/dtctostring.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const FREEZEFRAMETROUBLECODE_CAPTION = "Freeze Frame Trouble Code";
}

FreezeFrameTroubleCode::FreezeFrameTroubleCode(IEcu const& ecu, unsigned char frame)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_FREEZE_FRAME, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_FREEZE_FRAME_TROUBLE_CODE, 0),
                                                FREEZEFRAMETROUBLECODE_CAPTION, false))
{
}

FreezeFrameTroubleCode::~FreezeFrameTroubleCode() = default;

ParameterIdentifier::Id FreezeFrameTroubleCode::pid()
{
    return ParameterIdentifier::PID_FREEZE_FRAME_TROUBLE_CODE;
}

std::string FreezeFrameTroubleCode::description()
{
    return FREEZEFRAMETROUBLECODE_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> FreezeFrameTroubleCode::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FreezeFrameTroubleCode::values(IEcu const& ecu, UnitSystem)
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), (*stored)->code)};
}

// The caller shares ownership of the record, so it stays valid after a later answer erases the map
// entry.
std::shared_ptr<DtcDataModel> FreezeFrameTroubleCode::getTroubleCode(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? nullptr : *stored;
}

int FreezeFrameTroubleCode::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Every answer replaces what the ECU said before, also "no code" and a short one.
    m_values.erase(ecu->id());
    if (payload.size() < 2) {
        return -1;
    }
    // An empty string means that no code is stored. The answer still counts as decoded and 2 is
    // returned, while a payload under two bytes fails with -1.
    const std::string code = DtcToString(payload);
    if (!code.empty()) {
        m_values[ecu->id()] = DtcReader::getGenericCode(code);
    }
    return 2;
}

} // namespace obd
