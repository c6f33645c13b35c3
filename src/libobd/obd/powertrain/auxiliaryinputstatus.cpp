/*
 * Reduces the first payload byte to a power take-off flag per ECU and reports it as text.
 * fromPayload stores the flag in inverted form, status reads it back, and statusText turns it into
 * words. values returns an empty list for an ECU without an entry, whereas status then falls back
 * to not active.
 */
#include "obd/powertrain/auxiliaryinputstatus.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const AUXILIARYINPUTSTATUS_CAPTION = "Auxiliary Input Status";
// Stored states run against the payload bit: 0 means active and 1 not active, so 0x01 is stored as
// 0 and 0x00 as 1.
constexpr int NOT_ACTIVE = 1;
} // namespace

AuxiliaryInputStatus::AuxiliaryInputStatus(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_AUXILIARY_INPUT_STATUS, 0),
                                                AUXILIARYINPUTSTATUS_CAPTION, false))
{
}

AuxiliaryInputStatus::~AuxiliaryInputStatus() = default;

ParameterIdentifier::Id AuxiliaryInputStatus::pid()
{
    return ParameterIdentifier::PID_AUXILIARY_INPUT_STATUS;
}

std::string AuxiliaryInputStatus::description()
{
    return AUXILIARYINPUTSTATUS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> AuxiliaryInputStatus::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AuxiliaryInputStatus::values(IEcu const& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), statusText(status(ecu)))};
}

int AuxiliaryInputStatus::status(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? NOT_ACTIVE : *stored;
}

std::string AuxiliaryInputStatus::statusText(int flag)
{
    // Takes the stored state, not the raw bit; a non-zero flag reads as not active.
    return std::string("Power Take Off: ") + (flag != 0 ? "Not active" : "Active");
}

int AuxiliaryInputStatus::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.empty()) {
        return -1;
    }
    // Bit 0 is set while power take-off is active; the other bits are not used.
    m_values[ecu->id()] = (payload[0] & 0x01) != 0 ? 0 : NOT_ACTIVE;
    return 1;
}

} // namespace obd
