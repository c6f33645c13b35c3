/*
 * Requests the service 06 test results for one monitor id and keeps them per ECU as groups of raw
 * records. fromBytes picks the parser by the ECU's transport: a CAN answer becomes one group that
 * holds all its records, a legacy answer one group for each frame that can be scaled. Only the
 * framing is checked and taken apart here; the numbers are scaled later, when a caller takes the
 * groups from getItems and asks them for items in a unit system. A newly stored answer replaces
 * the groups kept before for that ECU.
 */
#include "obd/parameters/monitortestresult.h"

#include <cstdio>
#include <utility>

#include "common/tracelogger.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

namespace {

// One monitor id and its caption. The table has gaps, for instance 0x15 to 0x1F, which
// descriptionCan() reports as reserved.
struct MidCaption {
    uint8_t mid;
    const char* caption;
};

// Right (U+201D) and left (U+201C) double quotation marks in UTF-8.
#define RDQ "\xE2\x80\x9D"
#define LDQ "\xE2\x80\x9C"

// Captions of the on-board monitor identifiers.
const MidCaption MID_CAPTIONS[] = {
    {0x00, "OBD Monitor IDs supported ($01 - $20)"},
    {0x01, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 1"},
    {0x02, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 2"},
    {0x03, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 3"},
    {0x04, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 4"},
    {0x05, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 1"},
    {0x06, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 2"},
    {0x07, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 3"},
    {0x08, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 4"},
    {0x09, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 1"},
    {0x0A, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 2"},
    {0x0B, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 3"},
    {0x0C, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 4"},
    {0x0D, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 1"},
    {0x0E, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 2"},
    {0x0F, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 3"},
    {0x10, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 4"},
    {0x11, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 5"},
    {0x12, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 5"},
    {0x13, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 6"},
    {0x14, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 6"},
    {0x20, "OBD Monitor IDs supported ($21 - $40)"},
    {0x21, "Catalyst Monitor Bank 1"},
    {0x22, "Catalyst Monitor Bank 2"},
    {0x23, "Catalyst Monitor Bank 3"},
    {0x24, "Catalyst Monitor Bank 4"},
    {0x31, "EGR Monitor Bank 1"},
    {0x32, "EGR Monitor Bank 2"},
    {0x33, "EGR Monitor Bank 3"},
    {0x34, "EGR Monitor Bank 4"},
    {0x35, "VVT Monitor Bank 1"},
    {0x36, "VVT Monitor Bank 2"},
    {0x37, "VVT Monitor Bank 3"},
    {0x38, "VVT Monitor Bank 4"},
    {0x39, "EVAP Monitor (Cap Off / 0.150" RDQ ")"},
    {0x3A, "EVAP Monitor (0.090" LDQ ")"},
    {0x3B, "EVAP Monitor (0.040" RDQ ")"},
    {0x3C, "EVAP Monitor (0.020" LDQ ")"},
    {0x3D, "Purge Flow Monitor"},
    {0x3E, "Crankcase Monitor"},
    {0x40, "OBD Monitor IDs supported ($41 - $60)"},
    {0x41, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 1"},
    {0x42, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 2"},
    {0x43, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 3"},
    {0x44, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 4"},
    {0x45, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 1"},
    {0x46, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 2"},
    {0x47, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 3"},
    {0x48, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 4"},
    {0x49, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 1"},
    {0x4A, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 2"},
    {0x4B, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 3"},
    {0x4C, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 4"},
    {0x4D, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 1"},
    {0x4E, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 2"},
    {0x4F, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 3"},
    {0x50, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 4"},
    {0x51, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 5"},
    {0x52, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 5"},
    {0x53, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 6"},
    {0x54, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 6"},
    {0x60, "OBD Monitor IDs supported ($61 - $80)"},
    {0x61, "Heated Catalyst Monitor Bank 1"},
    {0x62, "Heated Catalyst Monitor Bank 2"},
    {0x63, "Heated Catalyst Monitor Bank 3"},
    {0x64, "Heated Catalyst Monitor Bank 4"},
    {0x71, "Secondary Air Monitor 1"},
    {0x72, "Secondary Air Monitor 2"},
    {0x73, "Secondary Air Monitor 3"},
    {0x74, "Secondary Air Monitor 4"},
    {0x80, "OBD Monitor IDs supported ($81 - $A0)"},
    {0x81, "Fuel System Monitor Bank 1"},
    {0x82, "Fuel System Monitor Bank 2"},
    {0x83, "Fuel System Monitor Bank 3"},
    {0x84, "Fuel System Monitor Bank 4"},
    {0x85, "Boost Pressure Control Monitor Bank 1"},
    {0x86, "Boost Pressure Control Monitor Bank 2"},
    {0x90, "NOx Adsorber Monitor Bank 1"},
    {0x91, "NOx Adsorber Monitor Bank 2"},
    {0x98, "NOx/SCR Catalyst Monitor Bank 1"},
    {0x99, "NOx/SCR Catalyst Monitor Bank 2"},
    {0xA0, "OBD Monitor IDs supported ($A1 - $C0)"},
    {0xA1, "Misfire Monitor General Data"},
    {0xA2, "Misfire Cylinder 1 Data"},
    {0xA3, "Misfire Cylinder 2 Data"},
    {0xA4, "Misfire Cylinder 3 Data"},
    {0xA5, "Misfire Cylinder 4 Data"},
    {0xA6, "Misfire Cylinder 5 Data"},
    {0xA7, "Misfire Cylinder 6 Data"},
    {0xA8, "Misfire Cylinder 7 Data"},
    {0xA9, "Misfire Cylinder 8 Data"},
    {0xAA, "Misfire Cylinder 9 Data"},
    {0xAB, "Misfire Cylinder 10 Data"},
    {0xAC, "Misfire Cylinder 11 Data"},
    {0xAD, "Misfire Cylinder 12 Data"},
    {0xAE, "Misfire Cylinder 13 Data"},
    {0xAF, "Misfire Cylinder 14 Data"},
    {0xB0, "Misfire Cylinder 15 Data"},
    {0xB1, "Misfire Cylinder 16 Data"},
    {0xB2, "PM Filter Monitor Bank 1"},
    {0xB3, "PM Filter Monitor Bank 2"},
    {0xC0, "OBD Monitor IDs supported ($C1 - $E0)"},
    {0xE0, "OBD Monitor IDs supported ($E1 - $FF)"},
};

#undef RDQ
#undef LDQ

// One CAN record: the monitor id, the test id, the scaling id and three words of two bytes, 1 + 1
// + 1 + 6 = 9.
constexpr std::size_t CAN_RECORD_SIZE = 9;
// One legacy frame without checksum: the service byte, the test id, the limit byte and two words,
// 1 + 1 + 1 + 4 = 7.
constexpr std::size_t LEGACY_FRAME_SIZE = 7;

// "$" and two upper-case hex digits.
std::string dollarHex(uint8_t value)
{
    // Holds "$", two digits and the terminating zero. A uint8_t never needs more than two hex
    // digits, so nothing is cut off; 10 gives "$0A".
    char text[4];
    std::snprintf(text, sizeof text, "$%02X", static_cast<unsigned>(value));
    return text;
}

} // namespace

MonitorTestResult::MonitorTestResult(uint8_t mid)
    : m_mid(mid)
{
}

MonitorTestResult::~MonitorTestResult() = default;

std::vector<uint8_t> MonitorTestResult::getRequestData() const
{
    return {0x06, m_mid};
}

std::vector<uint8_t> MonitorTestResult::getSignature() const
{
    // A positive response repeats the service number plus 0x40, so 0x06 is answered with 0x46,
    // followed by the requested id.
    return {0x46, m_mid};
}

// Returns a copy of the list, but the groups in it are shared with this object. The list stays
// usable when a later answer replaces the stored one. An ECU whose answer held no usable record
// also gives an empty list, but without the error line.
std::vector<std::shared_ptr<ObdMonitorTestItem>> MonitorTestResult::getItems(IEcu const& ecu) const
{
    auto it = m_results.find(ecu.id());
    if (it == m_results.end()) {
        LOG_ERROR << "invalid ECU id " << ecu.id();
        return {};
    }
    return it->second;
}

bool MonitorTestResult::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol())) {
        return parseFromCanBus(ecu->id(), answer);
    }
    return parseFromNonCanBus(ecu->id(), answer);
}

bool MonitorTestResult::parseFromCanBus(EcuId id, const std::vector<uint8_t>& answer)
{
    // The service byte stands once at the front and whole records follow, so valid lengths are 1,
    // 10, 19 and so on. The test for empty must come first, because size() - 1 would wrap around
    // on zero.
    if (answer.empty() || (answer.size() - 1) % CAN_RECORD_SIZE != 0) {
        LOG_FATAL << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    // All records of a CAN answer belong to the requested monitor, so a single group takes them.
    // An answer of just the service byte stores this group without records and counts as success.
    auto group = std::make_shared<ObdMonitorTestItem>(m_mid, descriptionCan());
    bool ok = true;
    std::size_t offset = 1;
    // With 19 bytes, records start at offsets 1 and 10; at offset 19 nothing is left and the loop
    // ends. The length check above keeps the offset from passing the size, so the unsigned
    // subtraction cannot wrap.
    while (answer.size() - offset > CAN_RECORD_SIZE - 1) {
        const uint8_t mid = answer[offset];
        // Each record repeats the monitor id. A different one stops the parsing, since the bytes
        // from here on do not belong to this request.
        if (mid != m_mid) {
            LOG_FATAL << "Invalid MID: " << static_cast<unsigned>(mid) << " vs " << static_cast<unsigned>(m_mid);
            ok = false;
            break;
        }
        // Skips the monitor id, because the parser expects the test id at index 0 of its 8 bytes.
        const auto first = answer.begin() + static_cast<std::ptrdiff_t>(offset + 1);
        group->addItem(std::make_shared<MonitorTestItemParserCan>(
            std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(CAN_RECORD_SIZE - 1))));
        offset += CAN_RECORD_SIZE;
    }
    // Runs after a mismatch too: the records read before it are kept, although the method then
    // returns false.
    m_results[id] = {group};
    return ok;
}

bool MonitorTestResult::parseFromNonCanBus(EcuId id, const std::vector<uint8_t>& answer)
{
    // Anything shorter than one 7-byte frame is refused before the checksum length is worked out.
    if (answer.size() <= 6) {
        LOG_FATAL << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    const int checksumLength = findSaeChecksumLength(answer);
    // A negative length means that no frame layout fits the answer; otherwise it is the number of
    // checksum bytes that end each frame.
    if (checksumLength < 0) {
        LOG_ERROR << "Invalid data received";
        return false;
    }
    const std::size_t frameSize = LEGACY_FRAME_SIZE + static_cast<std::size_t>(checksumLength);
    // With one checksum byte a frame takes 8 bytes, so 16 bytes hold two frames; without one, 14
    // bytes do.
    const std::size_t count = answer.size() / frameSize;
    std::vector<std::shared_ptr<ObdMonitorTestItem>> groups;
    for (std::size_t frame = 0; frame < count; ++frame) {
        // The + 1 skips the service byte, and the six bytes copied stop before a checksum. In the
        // second of two 8-byte frames these are bytes 9 to 14, with the checksum at 15.
        const auto first = answer.begin() + static_cast<std::ptrdiff_t>(frame * frameSize + 1);
        auto parser = std::make_shared<MonitorTestItemParserNonCan>(std::vector<uint8_t>(first, first + 6));
        // A frame whose test id has no scaling could never yield an item, so it is dropped here
        // and leaves no empty group behind.
        if (!parser->hasScaler()) {
            continue;
        }
        const uint8_t component = parser->componentId();
        // Every frame gets its own group, even when two frames name the same component; they are
        // not merged. The group id is the component number without the limit bit, so a minimum and
        // a maximum test of component 1 both show id 1.
        auto group = std::make_shared<ObdMonitorTestItem>(component, descriptionSae(component));
        group->addItem(parser);
        groups.push_back(std::move(group));
    }
    // An empty list is stored as well when no frame could be scaled, which marks the ECU as having
    // answered.
    m_results[id] = std::move(groups);
    return true;
}

std::string MonitorTestResult::descriptionCan() const
{
    // Ids up to 0xE0 come from the table or count as reserved; from 0xE1 on they belong to the
    // manufacturer, so the text just shows the number, such as "$E1".
    if (m_mid <= 0xE0) {
        for (const MidCaption& row : MID_CAPTIONS) {
            if (row.mid == m_mid) {
                return row.caption;
            }
        }
        return "ISO/SAE reserved";
    }
    return "Vehicle manufacturer defined monitor " + dollarHex(m_mid);
}

// The legacy component number has no caption table here, so the text is built from the number:
// 0x01 ends in "$01".
std::string MonitorTestResult::descriptionSae(uint8_t component)
{
    return "Manufacturer specified component " + dollarHex(component);
}

} // namespace obd
