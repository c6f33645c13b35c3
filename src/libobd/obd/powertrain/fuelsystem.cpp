/*
 * Decodes the two status bytes of the fuel system answer into numbers and offers them as two
 * texts, one each for systems A and B. fromPayload stores a pair per ECU id, status picks one of
 * the pair, and statusText turns the number into words. The number 8 stands for no fuel system
 * throughout.
 */
#include "obd/powertrain/fuelsystem.h"

#include "common/tracelogger.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {

const char* const FUELSYSTEM_CAPTION = "Fuel system status";
// One past the highest bit number, so it cannot collide with a decoded status, and statusText maps
// it to "NA".
constexpr uint32_t NO_FUEL_SYSTEM = 8;

// The number of the one bit set in a non-zero status byte; false (after the
// log line) when none or several are set.
bool singleBit(uint8_t byte, uint32_t& status)
{
    for (uint32_t bit = 0; bit < 8; ++bit) {
        // 0x04 equals 1 << 2 and gives status 2; 0x05 has two bits set, equals no single power of
        // two and falls through to the log line.
        if (byte == (1u << bit)) {
            status = bit;
            return true;
        }
    }
    LOG_FATAL << "Invalid bit set: int value " << static_cast<int>(byte);
    return false;
}

// A 00 byte reports no fuel system, which is a valid answer.
bool decodeStatus(uint8_t byte, uint32_t& status)
{
    if (byte == 0) {
        status = NO_FUEL_SYSTEM;
        return true;
    }
    return singleBit(byte, status);
}

} // namespace

FuelSystem::FuelSystem(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfoA(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_FUEL_SYSTEM, 0), "Fuel system A", false))
    , m_sensorInfoB(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_FUEL_SYSTEM, 1), "Fuel system B", false))
{
}

FuelSystem::~FuelSystem() = default;

ParameterIdentifier::Id FuelSystem::pid()
{
    return ParameterIdentifier::PID_FUEL_SYSTEM;
}

std::string FuelSystem::description()
{
    return FUELSYSTEM_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> FuelSystem::sensorInfo(IEcu const&)
{
    return {m_sensorInfoA, m_sensorInfoB};
}

std::vector<std::shared_ptr<SensorValue>> FuelSystem::values(IEcu const& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid(), 0), statusText(status(ecu, 0))),
            std::make_shared<TextualSensorValue>(Pid2Uid(pid(), 1), statusText(status(ecu, 1)))};
}

unsigned FuelSystem::status(IEcu const& ecu, int system) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return NO_FUEL_SYSTEM;
    }
    return system == 0 ? stored->a : stored->b;
}

std::string FuelSystem::statusText(int status)
{
    static const char* const TEXTS[] = {"Open loop (0)",   "Closed loop (1)", "Open loop (2)", "Open loop (3)",
                                        "Closed loop (4)", "Open loop (5)",   "Open loop (6)", "Open loop (7)"};
    if (status < 0 || status >= 8) {
        return "NA";
    }
    return TEXTS[status];
}

int FuelSystem::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Checked before the map is touched, so a short answer neither creates an entry nor changes an
    // earlier one.
    if (payload.size() < 2) {
        return -1;
    }
    Statuses& statuses = m_values[ecu->id()];
    // Both are reset first so that a refused byte cannot leave a status from an earlier answer.
    // With payload 02 03, A becomes 1, B stays 8 and the result is -1.
    statuses = Statuses{NO_FUEL_SYSTEM, NO_FUEL_SYSTEM};
    uint32_t decoded = NO_FUEL_SYSTEM;
    if (!decodeStatus(payload[0], decoded)) {
        return -1;
    }
    statuses.a = decoded;
    if (!decodeStatus(payload[1], decoded)) {
        return -1;
    }
    statuses.b = decoded;
    return 2;
}

} // namespace obd
