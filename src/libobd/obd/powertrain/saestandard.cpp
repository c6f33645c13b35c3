/*
 * Translates the one-byte code of the OBD standard a vehicle meets into its name. fromPayload()
 * checks the code against the name table before storing it per ECU, so the codes held are valid
 * table indexes. values() looks the stored code up again and returns its name as text.
 * ObdStandardToString() also works on its own, with its own range check for codes from elsewhere.
 */
#include "obd/powertrain/saestandard.h"

#include <iterator>

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {

const char* const SAESTANDARD_CAPTION = "OBD requirements to which vehicle or engine is certified";

// The position in the table is the code itself: 6 is "EOBD" and 52 is "MC JOBD-II". Reserved codes
// keep a row, because dropping one would shift the names after it.
const char* const STANDARD_NAMES[] = {
    "Invalid OBD standard",
    "OBD II (California ARB)",
    "OBD (Federal EPA)",
    "OBD and OBD II",
    "OBD I",
    "NO OBD (Not OBD compliant)",
    "EOBD",
    "EOBD and OBD II",
    "EOBD and OBD",
    "EOBD, OBD and OBD II",
    "JOBD",
    "JOBD and OBD II",
    "JOBD and EOBD",
    "JOBD, EOBD, and OBD II",
    "OBD, EOBD and KOBD",
    "OBD, OBD II, EOBD and KOBD",
    "SAE/ISO reserved",
    "EMD (Engine Manufacturer Diagnostics)",
    "EMD+ (Engine Manufacturer Diagnostics Enhanced)",
    "HD OBD-C (Heavy Duty On-Board Diagnostics, Child/Partial)",
    "HD OBD (Heavy Duty On-Board Diagnostics)",
    "WWH OBD (World Wide Harmonized OBD)",
    "SAE/ISO reserved",
    "HD EOBD-I (Heavy Duty Euro OBD Stage I without NOx Control)",
    "HD EOBD-I N (Heavy Duty Euro OBD Stage I with NOx Control)",
    "HD EOBD-II (Heavy Duty Euro OBD Stage II without NOx Control)",
    "HD EOBD-II N (Heavy Duty Euro OBD Stage II with NOx Control)",
    "HD-ZEV (Heavy Duty ZEV)",
    "OBDBr-1 (Brazil OBD Phase 1)",
    "OBDBr-2 (Brazil OBD Phase 2 and Phase 2+)",
    "KOBD (Korean OBD)",
    "IOBD-I-BS4 (India BS4 OBD I)",
    "IOBD-II-BS4 (India BS4 OBD II)",
    "HD EOBD-VI (Euro VI)",
    "OBD, OBD II and HD OBD",
    "OBDBr-3 (Brazil OBD Phase 3)",
    "MC EOBD-I (Motorcycle, Euro OBD-I)",
    "MC EOBD-II (Motorcycle, Euro OBD-II)",
    "MC COBD-I (Motorcycle, China OBD-I)",
    "MC TOBD-I (Motorcycle, Taiwan OBD-I)",
    "MC JOBD-I (Motorcycle, Japan OBD-I)",
    "CN-OBD-6 (China Nationwide Stage 6)",
    "OBDBr-P7 (Brazil OBD Phase 7)",
    "CN-HDOBD-VI (China Heavy Duty VI)",
    "IOBD-I-BS6 (India BS6 OBD I)",
    "IOBD-II-BS6 (India BS6 OBD II)",
    "IHDOBD-BSVI (India BSVI HD OBD)",
    "OBDBr-P8 (Brazil OBD Phase 8)",
    "HD-JOBD-II (Japan Heavy Duty OBD-II)",
    "HD-KOBD-II (Korea Heavy Duty OBD-II)",
    "CN-OROBD-IV (China Off-Road IV OBD)",
    "ZEV Placeholder",
    "MC JOBD-II (Motorcycle, Japan OBD-II)",
};

constexpr int STANDARD_COUNT = static_cast<int>(std::size(STANDARD_NAMES));
// Catches a lost row or a missing comma, which would join two neighbouring strings into one and
// shift the rest. It does not notice rows that have changed places.
static_assert(STANDARD_COUNT == 53);

} // namespace

std::string ObdStandardToString(int standard)
{
    // Both ends need the test because the parameter is signed. Codes stored by fromPayload() do
    // not get this "NA", since they are already within the table.
    if (standard < 0 || standard >= STANDARD_COUNT) {
        return "NA";
    }
    return STANDARD_NAMES[standard];
}

SaeStandard::SaeStandard(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_SAE_STANDARD, 0), SAESTANDARD_CAPTION, false))
{
}

SaeStandard::~SaeStandard() = default;

ParameterIdentifier::Id SaeStandard::pid()
{
    return ParameterIdentifier::PID_SAE_STANDARD;
}

std::string SaeStandard::description()
{
    return SAESTANDARD_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> SaeStandard::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> SaeStandard::values(IEcu const& ecu, UnitSystem)
{
    // standard() returns 0 both for an unknown ECU and for a stored unknown code. Only the second
    // should show "Invalid OBD standard", so the first is sorted out here.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), ObdStandardToString(standard(ecu)))};
}

unsigned SaeStandard::standard(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int SaeStandard::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // An empty payload is an error and keeps the earlier code. An unknown code such as 53 is not:
    // it is stored as 0 and the ECU counts as having answered.
    if (payload.empty()) {
        return -1;
    }
    // Codes the table does not know read as "Invalid OBD standard".
    m_values[ecu->id()] = payload[0] < STANDARD_COUNT ? payload[0] : 0;
    return 1;
}

} // namespace obd
