/*
 * Decodes four service 09 info types with counters and totals of vehicle operation and serves them
 * as display texts with units. The classes differ in info type, answer length, captions and
 * scaling, and hand these to the shared templates decode, itemValueOf and captionOf. An answer
 * passes from fromBytes into decode, which stores one finished text per ECU id and item; value
 * later looks that text up without converting anything. An item's number is its position in the
 * answer, which ties the enums, the captions and the unit choices together.
 */
#include "obd/parameters/vehicleoperationdata.h"

#include <functional>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/parameters/unitscaling.h"

namespace obd {

namespace {

// One row of a caption table. The item is a plain unsigned so that the enums of all four classes
// can use the same row type.
struct Caption {
    unsigned item;
    const char* caption;
};

// Rows are found by their item number, not by their place in the table, so their order is free. An
// item without a row shows as "NA".
const Caption ENGINE_RUN_IDLE_CAPTIONS[] = {
    {VodEngineRunIdleTime::IgnitionCounterRecent, "Ignition Counter (Recent)"},
    {VodEngineRunIdleTime::IgnitionCounterLifetime, "Ignition Counter (Lifetime)"},
    {VodEngineRunIdleTime::FueledIgnitionCycleCounterRecent, "Fueled Engine Operation Ignition Cycle Counter (Recent)"},
    {VodEngineRunIdleTime::FueledIgnitionCycleCounterLifetime,
     "Fueled Engine Operation Ignition Cycle Counter (Lifetime)"},
    {VodEngineRunIdleTime::TotalEngineRunTimeRecent, "Total Engine Run Time (Recent)"},
    {VodEngineRunIdleTime::TotalEngineRunTimeLifetime, "Total Engine Run Time (Lifetime)"},
    {VodEngineRunIdleTime::TotalIdleEngineRunTimeRecent, "Total Idle Engine Run Time (Recent)"},
    {VodEngineRunIdleTime::TotalIdleEngineRunTimeLifetime, "Total Idle Engine Run Time (Lifetime)"},
};

// The captions carry no units, because the decoded values already end with theirs.
const Caption DISTANCE_FUEL_CAPTIONS[] = {
    {VodDistanceFuelUsed::TotalDistanceTraveledRecent, "Total Distance Traveled (Recent)"},
    {VodDistanceFuelUsed::TotalDistanceTraveledLifetime, "Total Distance Traveled (Lifetime)"},
    {VodDistanceFuelUsed::TotalFuelConsumedRecent, "Total Fuel Consumed (Recent)"},
    {VodDistanceFuelUsed::TotalFuelConsumedLifetime, "Total Fuel Consumed (Lifetime)"},
};

const Caption PKE_EOE_CAPTIONS[] = {
    {VodPkeEoe::PositiveKineticEnergyRecent, "Positive Kinetic Energy (Recent)"},
    {VodPkeEoe::PositiveKineticEnergyLifetime, "Positive Kinetic Energy (Lifetime)"},
    {VodPkeEoe::EngineOutputEnergyRecent, "Engine Output Energy (Recent)"},
    {VodPkeEoe::EngineOutputEnergyLifetime, "Engine Output Energy (Lifetime)"},
};

const Caption PSA_CAPTIONS[] = {
    {VodPsa::TotalPropulsionActiveTimeRecent, "Total Propulsion System Active Time (Recent)"},
    {VodPsa::TotalPropulsionActiveTimeLifetime, "Total Propulsion System Active Time (Lifetime)"},
    {VodPsa::TotalIdlePropulsionActiveTimeRecent, "Total Idle Propulsion System Active Time (Recent)"},
    {VodPsa::TotalIdlePropulsionActiveTimeLifetime, "Total Idle Propulsion System Active Time (Lifetime)"},
    {VodPsa::TotalCityPropulsionActiveTimeRecent, "Total City Propulsion System Active Time (Recent)"},
    {VodPsa::TotalCityPropulsionActiveTimeLifetime, "Total City Propulsion System Active Time (Lifetime)"},
};

// The table is taken as an array reference, so its size is deduced and a new row needs no change
// here.
template <std::size_t N>
std::string captionOf(const Caption (&table)[N], unsigned item)
{
    for (const Caption& row : table) {
        if (row.item == item) {
            return row.caption;
        }
    }
    return "NA";
}

// Must stay the same type as the ItemTexts that each class declares in the header; otherwise
// m_items could not be passed to decode and itemValueOf.
template <typename Item>
using ItemTexts = std::map<Item, std::string, EnumOrder<Item>>;
template <typename Item>
using ItemsPerEcu = std::map<uint32_t, std::shared_ptr<ItemTexts<Item>>>;

// Decodes an answer of 49, info type, item count, then 32-bit big-endian
// values into one text per item, which replace the ECU's earlier ones. False,
// with an ERROR line and nothing changed, when the ECU is not on CAN or the
// length is not the expected one.
template <typename Item>
bool decode(ItemsPerEcu<Item>& all, const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer,
            const char* infoType, std::size_t length, const std::function<std::string(Item, uint32_t)>& text)
{
    // The ECU must not be null. The protocol is tested first, because the layout read below exists
    // here only for CAN.
    if (!IsCanTransport(ecu->transportProtocol())) {
        LOG_ERROR << "Non-CAN messages for " << infoType << " not supported";
        return false;
    }
    // The length must match exactly, so a partial or longer answer is refused as a whole. The two
    // signature bytes and the item count are not examined in this function.
    if (answer.size() != length) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    // The texts are gathered in a new map, so the ECU's earlier map is not changed while decoding.
    auto items = std::make_shared<ItemTexts<Item>>();
    // Three header bytes precede the values: 19 bytes hold 4 values, 27 hold 6 and 35 hold 8. The
    // count follows from the length, not from byte 2.
    const std::size_t count = (answer.size() - 3) / 4;
    for (std::size_t i = 0; i < count; ++i) {
        // Value 0 starts at byte 3 and value 1 at byte 7, so value 1 covers bytes 7 to 10.
        const auto first = answer.begin() + static_cast<std::ptrdiff_t>(3 + 4 * i);
        const uint32_t number = BytesToUint32(ByteVector(first, first + 4));
        // The position becomes the item itself, which is why the enumerators must count up from 0
        // in the order of the answer.
        const auto item = static_cast<Item>(i);
        (*items)[item] = text(item, number);
    }
    all[ecu->id()] = std::move(items);
    return true;
}

// The ECU must not be null. An ECU without a stored answer gives an empty text without a log line,
// while an unknown item is logged.
template <typename Item>
std::string itemValueOf(const ItemsPerEcu<Item>& all, const std::shared_ptr<IEcu>& ecu, Item item)
{
    auto it = all.find(ecu->id());
    if (it == all.end()) {
        return {};
    }
    auto found = it->second->find(item);
    // Since decode accepts only full-length answers, a stored map holds every item of its enum.
    // This branch is therefore reached by a number outside the enum.
    if (found == it->second->end()) {
        LOG_ERROR << "Invalid item: " << static_cast<unsigned>(item);
        return {};
    }
    return found->second;
}

} // namespace

// ---------------------------------------------------------------------------

VodEngineRunIdleTime::VodEngineRunIdleTime() = default;
VodEngineRunIdleTime::~VodEngineRunIdleTime() = default;

std::vector<uint8_t> VodEngineRunIdleTime::getRequestData() const
{
    return {0x09, 0x16};
}

// The request's service byte plus 0x40 and the same info type.
std::vector<uint8_t> VodEngineRunIdleTime::getSignature() const
{
    return {0x49, 0x16};
}

// Relies on the order of the enum: items 0 to 3 are counters and 4 to 7 are times. An item
// inserted between them would shift these limits.
std::string VodEngineRunIdleTime::unit(Item item)
{
    if (item <= FueledIgnitionCycleCounterLifetime) {
        return "counts";
    }
    if (item <= TotalIdleEngineRunTimeLifetime) {
        return "sec";
    }
    return {};
}

bool VodEngineRunIdleTime::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // Eight values give 3 + 8 * 4 = 35 bytes. The numbers are not scaled, so 120 for item 4
    // becomes "120 sec".
    return decode<Item>(m_items, ecu, answer, "0x16", 35,
                        [](Item item, uint32_t n) { return std::to_string(n) + " " + unit(item); });
}

// Needs no decoded answer; the caption depends on the item alone.
std::string VodEngineRunIdleTime::description(Item item) const
{
    return captionOf(ENGINE_RUN_IDLE_CAPTIONS, item);
}

std::string VodEngineRunIdleTime::value(const std::shared_ptr<IEcu>& ecu, Item item) const
{
    return itemValueOf(m_items, ecu, item);
}

// ---------------------------------------------------------------------------

VodDistanceFuelUsed::VodDistanceFuelUsed() = default;
VodDistanceFuelUsed::~VodDistanceFuelUsed() = default;

std::vector<uint8_t> VodDistanceFuelUsed::getRequestData() const
{
    return {0x09, 0x17};
}

std::vector<uint8_t> VodDistanceFuelUsed::getSignature() const
{
    return {0x49, 0x17};
}

bool VodDistanceFuelUsed::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // Four values give 3 + 4 * 4 = 19 bytes. Distances count in 0.1 km and fuel in 0.01 l, so
    // 12345 becomes "1234.5 km" for item 0 and "123.45 l" for item 2. The product is a double, so
    // large 32-bit numbers do not overflow.
    return decode<Item>(m_items, ecu, answer, "0x17", 19, [](Item item, uint32_t n) {
        if (item <= TotalDistanceTraveledLifetime) {
            return FormatFixed(n * 0.1, 1) + " km";
        }
        return FormatFixed(n * 0.01, 2) + " l";
    });
}

std::string VodDistanceFuelUsed::description(Item item) const
{
    return captionOf(DISTANCE_FUEL_CAPTIONS, item);
}

std::string VodDistanceFuelUsed::value(const std::shared_ptr<IEcu>& ecu, Item item) const
{
    return itemValueOf(m_items, ecu, item);
}

// ---------------------------------------------------------------------------

VodPkeEoe::VodPkeEoe() = default;
VodPkeEoe::~VodPkeEoe() = default;

std::vector<uint8_t> VodPkeEoe::getRequestData() const
{
    return {0x09, 0x18};
}

std::vector<uint8_t> VodPkeEoe::getSignature() const
{
    return {0x49, 0x18};
}

bool VodPkeEoe::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // The first two items are whole numbers, the energies count in 0.1 kWh: 250 for item 2 becomes
    // "25.0 kWh". The comparison needs both kinetic energy items to come first in the enum.
    return decode<Item>(m_items, ecu, answer, "0x18", 19, [](Item item, uint32_t n) {
        if (item <= PositiveKineticEnergyLifetime) {
            return std::to_string(n) + " km/hr2";
        }
        return FormatFixed(n * 0.1, 1) + " kWh";
    });
}

std::string VodPkeEoe::description(Item item) const
{
    return captionOf(PKE_EOE_CAPTIONS, item);
}

std::string VodPkeEoe::value(const std::shared_ptr<IEcu>& ecu, Item item) const
{
    return itemValueOf(m_items, ecu, item);
}

// ---------------------------------------------------------------------------

VodPsa::VodPsa() = default;
VodPsa::~VodPsa() = default;

std::vector<uint8_t> VodPsa::getRequestData() const
{
    return {0x09, 0x19};
}

std::vector<uint8_t> VodPsa::getSignature() const
{
    return {0x49, 0x19};
}

bool VodPsa::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // All six items are in seconds, so the item parameter is left unnamed. Six values give 3 + 6 *
    // 4 = 27 bytes.
    return decode<Item>(m_items, ecu, answer, "0x19", 27, [](Item, uint32_t n) { return std::to_string(n) + " sec"; });
}

std::string VodPsa::description(Item item) const
{
    return captionOf(PSA_CAPTIONS, item);
}

// Returns the text built from the last accepted answer; a refused answer does not clear it.
std::string VodPsa::value(const std::shared_ptr<IEcu>& ecu, Item item) const
{
    return itemValueOf(m_items, ecu, item);
}

} // namespace obd
