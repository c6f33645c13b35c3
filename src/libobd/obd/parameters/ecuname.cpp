/*
 * Asks each ECU for its own name and keeps the answer as two texts per ECU id, the acronym and the
 * name after the hyphen. An answer enters through fromBytes, which picks the CAN or the legacy
 * layout by the ECU's transport; both paths end by filling the same two maps. The lookups read
 * those maps, so they give text only after an answer for that ECU has been accepted. A rejected
 * answer leaves the maps as they were, and a later accepted one replaces the earlier texts.
 */
#include "obd/parameters/ecuname.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "common/tracelogger.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

namespace {

// Row order matters because the match is a substring search and a reported acronym may have four
// characters. "ABSC", for example, contains both "ABS" and "BSC" and gets the ABS text, since that
// row stands first.
struct AcronymRow {
    const char* acronym;
    const char* fullName;
};

// The first row whose acronym occurs in an ECU's acronym wins.
constexpr AcronymRow ACRONYMS[] = {
    {"ABS", "Anti-Lock Brake System (ABS) Control Module"},
    {"AFC", "Alternative Fuel Control Module"},
    {"AHC", "Auxiliary Heater Control Module"},
    {"APC", "Air Pump Control Module"},
    {"AWD", "All Wheel Drive Control Module"},
    {"ADC", "Automated Driving Control Module"},
    {"BCC", "Battery Charger Control Module"},
    {"BEC", "Battery Energy Control Module"},
    {"BMC", "Battery Management Control Module"},
    {"BCM", "Body Control Module"},
    {"BSC", "Brake System Control Module"},
    {"CAT", "Catalyst Heater Control Module"},
    {"CMP", "Camshaft Position Control Module"},
    {"CHC", "Chassis Control Module"},
    {"CRC", "Cruise Control Module"},
    {"CTC", "Coolant Temperature Control Module"},
    {"DCD", "DC/DC Converter Control Module"},
    {"DMC", "Drive Motor Control Module"},
    {"EAC", "Electric A/C Compressor Control Module"},
    {"EAM", "Exhaust Aftertreatment Control Module"},
    {"EVC", "Electric Vehicle Control Module"},
    {"EBB", "Electronic Brake Boost Control Module"},
    {"ECC", "Emissions Critical Control Module"},
    {"ECM", "Engine Control Module"},
    {"FAC", "Fuel Additive Control Module"},
    {"FCC", "Fuel Cell Control Module"},
    {"FIC", "Fuel Injector Control Module"},
    {"FPC", "Fuel Pump Control Module"},
    {"4WD", "Four-Wheel Drive Clutch Control Module"},
    {"GWM", "Gateway Module"},
    {"GPC", "Glow Plug Control Module"},
    {"GSM", "Gear Shift Control Module"},
    {"HCP", "High Computation Control Module"},
    {"HVA", "HVAC Control Module"},
    {"HPC", "Hybrid Powertrain Control Module"},
    {"ICM", "Infotainment Control Module"},
    {"IPC", "Instrument Panel Cluster (IPC) Control Module"},
    {"OFB", "Off-Board Charger Control Module"},
    {"PCM", "Powertrain Control Module"},
    {"RDC", "Reductant Control Module"},
    {"SGC", "Starter / Generator Control Module"},
    {"TAC", "Throttle Actuator Control Module"},
    {"TCC", "Transfer Case Control Module"},
    {"TCM", "Transmission Control Module"},
    {"VDC", "Vehicle Dynamics Control Module"},
    {"VTM", "Vehicle Thermal Management Control Module"},
};

constexpr uint8_t HYPHEN = 0x2D;

// CAN answer: 49 0A, the item count, 4 acronym bytes, the hyphen, 15 name bytes.
constexpr std::size_t CAN_ANSWER_LENGTH = 23;
constexpr std::size_t CAN_ACRONYM_BEGIN = 3;
constexpr std::size_t CAN_HYPHEN = 7;
constexpr std::size_t CAN_NAME_BEGIN = 8;

// Legacy answer: five frames of 49 0A, a sequence number and four data bytes.
constexpr std::size_t LEGACY_FRAMES = 5;
constexpr std::size_t LEGACY_FRAME_LENGTH = 7;
constexpr std::size_t LEGACY_DATA_BYTES = 4;
constexpr std::size_t NAME_BUFFER_LENGTH = LEGACY_FRAMES * LEGACY_DATA_BYTES;

// Drops every byte outside 32 to 126, so zero padding and control bytes vanish and the text can be
// shorter than the range. A range with no printable byte gives an empty string.
std::string printable(std::vector<uint8_t>::const_iterator begin, std::vector<uint8_t>::const_iterator end)
{
    std::string text;
    for (auto it = begin; it != end; ++it) {
        if (*it >= 32 && *it <= 126) {
            text.push_back(static_cast<char>(*it));
        }
    }
    return text;
}

// Drops zero bytes wherever they stand, not just at the end. Unlike printable(), it keeps other
// control bytes and bytes above 126.
template <typename Iterator>
std::string withoutNul(Iterator begin, Iterator end)
{
    std::string text;
    for (auto it = begin; it != end; ++it) {
        if (*it != 0) {
            text.push_back(static_cast<char>(*it));
        }
    }
    return text;
}

// The text kept for that ECU; empty, with an ERROR line, when there is none.
std::string keptText(const std::map<uint32_t, std::string>& texts, IEcu const& ecu)
{
    // A find() instead of operator[] keeps a lookup from adding an empty entry for an unknown ECU.
    auto it = texts.find(ecu.id());
    if (it == texts.end()) {
        LOG_ERROR << "invalid ECU id " << ecu.id();
        return {};
    }
    return it->second;
}

} // namespace

EcuName::EcuName() = default;

EcuName::~EcuName() = default;

std::vector<uint8_t> EcuName::getRequestData() const
{
    return {0x09, 0x0A};
}

unsigned EcuName::timeout() const
{
    return 2500;
}

std::vector<uint8_t> EcuName::getSignature() const
{
    return {0x49, 0x0A};
}

// The transport decides the layout: a CAN answer is one block of bytes, while a legacy answer
// still consists of separate frames that must be put in order.
bool EcuName::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

bool EcuName::fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    // This check must come before the slices below, which read up to byte 22 without bounds
    // checks. Longer answers are accepted and the bytes from 23 on are ignored.
    if (answer.size() < CAN_ANSWER_LENGTH) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    // The hyphen between the parts is not checked on CAN.
    m_acronyms[ecuId] = printable(answer.begin() + CAN_ACRONYM_BEGIN, answer.begin() + CAN_HYPHEN);
    m_names[ecuId] = printable(answer.begin() + CAN_NAME_BEGIN, answer.begin() + CAN_ANSWER_LENGTH);
    return true;
}

bool EcuName::fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    const std::size_t n = answer.size();
    std::size_t checksumLength = 0;
    // Frames may arrive with or without a trailing checksum byte, and the length tells which: 35
    // bytes are five frames of 7, 40 bytes are five frames of 8. A length that fits both, such as
    // 280, counts as having no checksum.
    if (n % (LEGACY_FRAMES * LEGACY_FRAME_LENGTH) != 0 && n % (LEGACY_FRAMES * (LEGACY_FRAME_LENGTH + 1)) == 0) {
        checksumLength = 1;
    }
    const std::size_t frameLength = LEGACY_FRAME_LENGTH + checksumLength;
    // Zero needs its own test because it is divisible by any frame length and would otherwise
    // pass.
    if (n == 0 || n % (LEGACY_FRAMES * frameLength) != 0) {
        LOG_ERROR << "Invalid number of data bytes: " << n;
        return false;
    }
    if (!verifySaeSignatures(answer, checksumLength)) {
        LOG_FATAL << "Invalid data received; signature mismatch";
        return false;
    }

    // Starts zeroed, so a block that no frame fills adds nothing to the texts. The layout is 4
    // acronym bytes, the hyphen at index 4 and 15 name bytes.
    std::array<uint8_t, NAME_BUFFER_LENGTH> buffer{};
    for (std::size_t frame = 0; frame < LEGACY_FRAMES; ++frame) {
        const std::size_t offset = frame * frameLength;
        const unsigned sequence = answer[offset + 2];
        // Only the numbers 1 to 5 have a place in the name; anything else
        // makes the answer malformed.
        if (sequence < 1 || sequence > LEGACY_FRAMES) {
            LOG_ERROR << "Invalid sequence number: " << sequence;
            return false;
        }
        // The sequence number, not the arrival order, decides the place: number 2 fills bytes 4 to
        // 7 and number 5 fills bytes 16 to 19. For "ECM-EngineControl" with a zero after "ECM",
        // frame 2 carries "-Eng". The range check above keeps this copy inside the buffer; when a
        // number repeats, the later frame wins.
        std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(offset + 3), LEGACY_DATA_BYTES,
                    buffer.begin() + static_cast<std::ptrdiff_t>((sequence - 1) * LEGACY_DATA_BYTES));
    }

    const std::string acronym = withoutNul(buffer.begin(), buffer.begin() + 4);
    // A missing hyphen is only logged. The byte at index 4 belongs to neither text, so the answer
    // is still stored.
    if (buffer[4] != HYPHEN) {
        LOG_ERROR << "No delimeter found!";
    }
    m_acronyms[ecuId] = acronym;
    m_names[ecuId] = withoutNul(buffer.begin() + 5, buffer.end());
    return true;
}

std::string EcuName::ecuAcronym(IEcu const& ecu)
{
    return keptText(m_acronyms, ecu);
}

std::string EcuName::description(IEcu const& ecu)
{
    return keptText(m_names, ecu);
}

std::string EcuName::fullDescription(IEcu const& ecu)
{
    // An ECU without a stored acronym gives an empty string here, which contains no table acronym,
    // so the result is empty too.
    const std::string acronym = ecuAcronym(ecu);
    for (const AcronymRow& row : ACRONYMS) {
        if (acronym.find(row.acronym) != std::string::npos) {
            return row.fullName;
        }
    }
    return {};
}

} // namespace obd
