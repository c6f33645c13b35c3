/*
 * Keeps one emission standard code per ECU and presents it as text. fromPayload() reduces codes
 * outside the known range to 0 before storing, and values() turns the stored code into words
 * through standard() and standardText().
 */
#include "obd/powertrain/emissionstandard.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const EMISSIONSTANDARD_CAPTION = "Emission requirements to which vehicle is designed";
// These bounds must cover the same codes as the cases in standardText(); a code with a case but
// outside the bounds would be stored as 0 and never show its text.
constexpr uint8_t FIRST_KNOWN = 14;
constexpr uint8_t LAST_KNOWN = 17;
} // namespace

EmissionStandard::EmissionStandard(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_EMISSION_STANDARD, 0),
                                                EMISSIONSTANDARD_CAPTION, false))
{
}

EmissionStandard::~EmissionStandard() = default;

ParameterIdentifier::Id EmissionStandard::pid()
{
    return ParameterIdentifier::PID_EMISSION_STANDARD;
}

std::string EmissionStandard::description()
{
    return EMISSIONSTANDARD_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> EmissionStandard::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EmissionStandard::values(IEcu const& ecu, UnitSystem)
{
    // Without this check an ECU that has not answered would be shown as reserved, because
    // standard() returns 0 for it.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), standardText(standard(ecu)))};
}

uint8_t EmissionStandard::standard(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

std::string EmissionStandard::standardText(uint8_t standard)
{
    switch (standard) {
    case 14:
        return "EURO IV B1 - Heavy Duty Vehicles (EURO IV) B1";
    case 15:
        return "EURO V B2 - Heavy Duty Vehicles (EURO V) B2";
    case 16:
        return "EURO C - Heavy Duty Vehicles (EURO EEV) C";
    case 17:
        return "EURO VI - Heavy Duty Vehicles (Euro VI)";
    // Also reached by 0, the stored form of every code outside the known range.
    default:
        return "ISO/SAE reserved";
    }
}

int EmissionStandard::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.empty()) {
        return -1;
    }
    const uint8_t code = payload[0];
    // Code 15 is kept, while 13 and 18 both become 0, so the original number of an unknown code is
    // lost.
    m_values[ecu->id()] = code >= FIRST_KNOWN && code <= LAST_KNOWN ? code : 0;
    return 1;
}

} // namespace obd
