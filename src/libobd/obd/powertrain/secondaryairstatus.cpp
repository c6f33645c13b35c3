/*
 * Decodes a one-byte answer into a status number and keeps it per ECU id for later reading as a
 * number or text. fromPayload fills m_values; status, and through it values, read from that map,
 * so an ECU has nothing to show until a valid answer has been decoded for it.
 */
#include "obd/powertrain/secondaryairstatus.h"

#include "common/tracelogger.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const SECONDARYAIRSTATUS_CAPTION = "Commanded Secondary Air Status";
// One past the highest decodable status, 3, so it can't be confused with a real answer.
constexpr int NO_STATUS = 4;
} // namespace

SecondaryAirStatus::SecondaryAirStatus(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_SECONDARY_AIR_STATUS, 0),
                                                SECONDARYAIRSTATUS_CAPTION, false))
{
}

SecondaryAirStatus::~SecondaryAirStatus() = default;

ParameterIdentifier::Id SecondaryAirStatus::pid()
{
    return ParameterIdentifier::PID_SECONDARY_AIR_STATUS;
}

std::string SecondaryAirStatus::description()
{
    return SECONDARYAIRSTATUS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> SecondaryAirStatus::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> SecondaryAirStatus::values(IEcu const& ecu, UnitSystem)
{
    // Tested before status is called, because status would return 4 here and the list would then
    // show "Reserved" for a silent ECU.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), statusText(status(ecu)))};
}

int SecondaryAirStatus::status(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? NO_STATUS : *stored;
}

std::string SecondaryAirStatus::statusText(int status)
{
    static const char* const TEXTS[] = {"Upstream of first catalytic converter",
                                        "Downstream of first catalytic converter inlet", "Atmosphere / off",
                                        "Pump commanded on for diagnostics", "Reserved"};
    // The bound must match the last index of TEXTS; 4 is still inside and gives "Reserved".
    if (status < 0 || status > 4) {
        return "NA";
    }
    return TEXTS[status];
}

// Returns 1 for the byte used, or -1 for an empty or invalid payload, in which case an earlier
// stored status stays in place.
int SecondaryAirStatus::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.empty()) {
        return -1;
    }
    const uint8_t a = payload[0];
    // At most one of bits 0 to 3; the upper bits are reserved.
    const bool valid = (a & 0xF0) == 0 && (a & (a - 1)) == 0;
    if (!valid) {
        LOG_FATAL << "Invalid bit set: int value " << static_cast<int>(a);
        return -1;
    }
    // The number of the set bit; a 00 byte counts as status 0 as well.
    int status = 0;
    // Stops at 3 without testing bit 3, since the check above leaves no other bit: 0x04 gives 2
    // and 0x08 gives 3. A zero byte also runs to 3, which is why the store below handles it
    // separately.
    while (status < 3 && (a & (1u << status)) == 0) {
        ++status;
    }
    m_values[ecu->id()] = a == 0 ? 0 : status;
    return 1;
}

} // namespace obd
