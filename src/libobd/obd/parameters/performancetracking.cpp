/*
 * Reads the in-use performance counters of service 09, info type 08 for spark ignition and 0B for
 * compression ignition, and keeps them per ECU. fromBytes drops the ECU's old counters, picks a
 * decoder by the transport and lets keep store what the decoder accepted; the getters then only
 * read that map. Both classes run through the same templates and differ in info type, Counter type
 * and caption table. A counter is identified by its position in the answer throughout, and one
 * that reads zero is not stored.
 */
#include "obd/parameters/performancetracking.h"

#include "common/tracelogger.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

namespace {

template <typename Counter>
using CounterMap = std::map<Counter, unsigned, EnumOrder<Counter>>;
// Keyed by ECU id first, so the answers of several ECUs to one request do not overwrite each
// other.
template <typename Counter>
using PerEcu = std::map<unsigned, CounterMap<Counter>>;

// Indexed by counter position, so the order is that of the counters in the answer, and inserting a
// line would shift the captions after it. From position 2 on they come in pairs, the completion
// count at the even position and the conditions encountered at the odd one: 2 and 3 belong to
// catalyst bank 1.
const char* const SPARK_CAPTIONS[] = {
    "OBD Monitoring Conditions Encountered Counts",
    "Ignition Cycle Counter",
    "Catalyst Monitor Completion Counts Bank 1",
    "Catalyst Monitor Conditions Encountered Counts Bank 1",
    "Catalyst Monitor Completion Counts Bank 2",
    "Catalyst Monitor Conditions Encountered Counts Bank 2",
    "O2 Sensor Monitor Completion Counts Bank 1",
    "O2 Sensor Monitor Conditions Encountered Counts Bank 1",
    "O2 Sensor Monitor Completion Counts Bank 2",
    "O2 Sensor Monitor Conditions Encountered Counts Bank 2",
    "EGR and/or VVT Monitor Completion Condition Counts",
    "EGR and/or VVT Monitor Conditions Encountered Counts",
    "AIR Monitor Completion Condition Counts (Secondary Air)",
    "AIR Monitor Conditions Encountered Counts (Secondary Air)",
    "EVAP Monitor Completion Condition Counts",
    "EVAP Monitor Conditions Encountered Counts",
    "Secondary O2 Sensor Monitor Completion Counts Bank 1",
    "Secondary O2 Sensor Monitor Conditions Encountered Counts Bank 1",
    "Secondary O2 Sensor Monitor Completion Counts Bank 2",
    "Secondary O2 Sensor Monitor Conditions Encountered Counts Bank 2",
    "Air Fuel Ratio Imbalance Monitor Completion Counts Bank 1",
    "Air Fuel Ratio Imbalance Monitor Conditions Encountered Counts Bank 1",
    "Air Fuel Ratio Imbalance Monitor Completion Counts Bank 2",
    "Air Fuel Ratio Imbalance Monitor Conditions Encountered Counts Bank 2",
    "Particulate Filter Monitor Completion Counts Bank 1",
    "Particulate Filter Monitor Conditions Encountered Counts Bank 1",
    "Particulate Filter Monitor Completion Counts Bank 2",
    "Particulate Filter Monitor Conditions Encountered Counts Bank 2",
};

// Indexed the same way, but it agrees with the spark table only in positions 0 and 1; position 2
// is the NMHC catalyst here.
const char* const COMPRESSION_CAPTIONS[] = {
    "OBD Monitoring Conditions Encountered Counts",
    "Ignition Cycle Counter",
    "NMHC Catalyst Monitor Completion Condition Counts",
    "NMHC Catalyst Monitor Conditions Encountered Counts",
    "NOx Catalyst Monitor Completion Condition Counts",
    "NOx Catalyst Monitor Conditions Encountered Counts",
    "NOx Adsorber Monitor Completion Conditions Counts",
    "NOx Adsorber Monitor Conditions Encountered Counts",
    "PM Filter Monitor Completion Condition Counts",
    "PM Filter Monitor Conditions Encountered Counts",
    "Exhaust Gas Sensor Monitor Completion Condition Counts",
    "Exhaust Gas Sensor Monitor Conditions Encountered Counts",
    "EGR and/or VVT Monitor Completion Condition Counts",
    "EGR and/or VVT Monitor Conditions Encountered Counts",
    "Boost Pressure Monitor Completion Condition Counts",
    "Boost Pressure Monitor Conditions Encountered Counts",
    "Fuel Monitor Completion Condition Counts",
    "Fuel Monitor Conditions Encountered Counts",
};

// N is deduced from the array, so the bound follows the table when it grows. An ECU may report
// more counters than there are captions: position 28 of the spark table gives NA instead of a read
// past its end.
template <std::size_t N>
std::string caption(const char* const (&table)[N], unsigned position)
{
    return position < N ? table[position] : "NA";
}

// 49, info type, the number of counters, then the big-endian counters.
template <typename Counter>
bool decodeCan(const std::vector<uint8_t>& answer, CounterMap<Counter>& counters)
{
    // 35 is 3 header bytes plus 16 counters of 2 bytes; a shorter answer is refused whole.
    if (answer.size() < 35) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    const unsigned count = answer[2];
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t high = 3 + 2 * static_cast<std::size_t>(i);
        // The count byte comes from the ECU and may exceed what was received. With 35 bytes and a
        // count of 20, i = 16 would need bytes 35 and 36, so the loop stops there and the first 16
        // counters are kept.
        if (answer.size() <= high + 1) {
            LOG_ERROR << "Invalid number of data bytes: " << answer.size();
            break;
        }
        const unsigned value = answer[high] * 256u + answer[high + 1];
        // A zero is left out, so positions does not list it and valueOf returns 0 for it with an
        // ERROR line. Bytes 01 2C give 1 * 256 + 44 = 300 and are stored.
        if (value != 0) {
            counters[static_cast<Counter>(i)] = value;
        }
    }
    return true;
}

// Frames of 49, info type, message number and two counters, each frame
// followed by a checksum byte when checksumLength is 1; -1 when the answer
// fits neither framing.
template <typename Counter>
bool decodeSae(const std::vector<uint8_t>& answer, int checksumLength, CounterMap<Counter>& counters)
{
    if (answer.size() < 7) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    // Has to come before the cast below: -1 as a size_t would wrap the sum to a frame size of 6.
    if (checksumLength < 0) {
        LOG_ERROR << "Invalid data received";
        return false;
    }
    const std::size_t frameSize = 7 + static_cast<std::size_t>(checksumLength);
    // Integer division drops an incomplete last frame. For example, 16 bytes with checksums make
    // two frames of 8; the second starts at byte 8 and yields counters 2 and 3 from bytes 11 to
    // 14.
    const std::size_t frames = answer.size() / frameSize;
    for (std::size_t k = 0; k < frames; ++k) {
        // The position follows from where the frame stands in the answer; its message number is
        // not looked at, so the frames must already be in order.
        const std::size_t base = k * frameSize;
        const unsigned first = answer[base + 3] * 256u + answer[base + 4];
        const unsigned second = answer[base + 5] * 256u + answer[base + 6];
        if (first != 0) {
            counters[static_cast<Counter>(2 * k)] = first;
        }
        if (second != 0) {
            counters[static_cast<Counter>(2 * k + 1)] = second;
        }
    }
    return true;
}

// Decodes into a fresh set of counters, kept for the ECU only when the
// decoder accepts the answer.
template <typename Counter, typename Decode>
bool keep(PerEcu<Counter>& all, unsigned ecuId, Decode decode)
{
    CounterMap<Counter> counters;
    if (!decode(counters)) {
        return false;
    }
    // An accepted answer whose counters are all zero still makes an entry, though an empty one,
    // which tells that ECU apart from one without a valid answer.
    all[ecuId] = std::move(counters);
    return true;
}

// The list is empty both for an unknown ECU and for one whose counters were all zero; only the
// first case logs an ERROR line.
template <typename Counter>
std::vector<Counter> positions(const PerEcu<Counter>& all, unsigned ecuId)
{
    auto it = all.find(ecuId);
    if (it == all.end()) {
        LOG_ERROR << "invalid ECU id " << ecuId;
        return {};
    }
    std::vector<Counter> result;
    result.reserve(it->second.size());
    for (const auto& entry : it->second) {
        result.push_back(entry.first);
    }
    return result;
}

// Since zeros are not stored, a result of 0 means that nothing was kept for this ECU or this
// counter.
template <typename Counter>
unsigned valueOf(const PerEcu<Counter>& all, unsigned ecuId, Counter counter)
{
    auto it = all.find(ecuId);
    if (it == all.end()) {
        LOG_ERROR << "invalid ECU id " << ecuId;
        return 0;
    }
    auto found = it->second.find(counter);
    if (found == it->second.end()) {
        LOG_ERROR << "Invalid counter: " << static_cast<unsigned>(counter);
        return 0;
    }
    return found->second;
}

} // namespace

// ---------------------------------------------------------------------------

PerformanceTrackingSpark::PerformanceTrackingSpark() = default;
PerformanceTrackingSpark::~PerformanceTrackingSpark() = default;

std::vector<uint8_t> PerformanceTrackingSpark::getRequestData() const
{
    return {0x09, 0x08};
}

std::vector<uint8_t> PerformanceTrackingSpark::getSignature() const
{
    return {0x49, 0x08};
}

bool PerformanceTrackingSpark::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // Each ECU keeps its own counters; a new answer drops that ECU's old ones.
    m_counters.erase(ecu->id());
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

bool PerformanceTrackingSpark::fromCanSystem(unsigned ecuId, const std::vector<uint8_t>& answer)
{
    return keep(m_counters, ecuId, [&](CounterMap<Counter>& counters) { return decodeCan(answer, counters); });
}

bool PerformanceTrackingSpark::fromSaeSystem(unsigned ecuId, const std::vector<uint8_t>& answer)
{
    // Worked out once from the whole answer, because decodeSae applies one frame size to all
    // frames.
    const int checksumLength = findSaeChecksumLength(answer);
    return keep(m_counters, ecuId,
                [&](CounterMap<Counter>& counters) { return decodeSae(answer, checksumLength, counters); });
}

std::vector<PerformanceTrackingSpark::Counter> PerformanceTrackingSpark::supportedCounters(IEcu const& ecu) const
{
    return positions(m_counters, ecu.id());
}

unsigned PerformanceTrackingSpark::counterValue(IEcu const& ecu, Counter counter) const
{
    return valueOf(m_counters, ecu.id(), counter);
}

std::string PerformanceTrackingSpark::counterDescription(Counter counter) const
{
    return caption(SPARK_CAPTIONS, counter);
}

// ---------------------------------------------------------------------------

PerformanceTrackingCompression::PerformanceTrackingCompression() = default;
PerformanceTrackingCompression::~PerformanceTrackingCompression() = default;

std::vector<uint8_t> PerformanceTrackingCompression::getRequestData() const
{
    return {0x09, 0x0B};
}

std::vector<uint8_t> PerformanceTrackingCompression::getSignature() const
{
    return {0x49, 0x0B};
}

bool PerformanceTrackingCompression::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // Done before decoding, so a refused answer leaves this ECU without an entry rather than with
    // its earlier counters.
    m_counters.erase(ecu->id());
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

bool PerformanceTrackingCompression::fromCanSystem(unsigned ecuId, const std::vector<uint8_t>& answer)
{
    return keep(m_counters, ecuId, [&](CounterMap<Counter>& counters) { return decodeCan(answer, counters); });
}

bool PerformanceTrackingCompression::fromSaeSystem(unsigned ecuId, const std::vector<uint8_t>& answer)
{
    const int checksumLength = findSaeChecksumLength(answer);
    return keep(m_counters, ecuId,
                [&](CounterMap<Counter>& counters) { return decodeSae(answer, checksumLength, counters); });
}

std::vector<PerformanceTrackingCompression::Counter>
PerformanceTrackingCompression::supportedCounters(IEcu const& ecu) const
{
    return positions(m_counters, ecu.id());
}

unsigned PerformanceTrackingCompression::counterValue(IEcu const& ecu, Counter counter) const
{
    return valueOf(m_counters, ecu.id(), counter);
}

std::string PerformanceTrackingCompression::counterDescription(Counter counter) const
{
    // The table has 18 captions, so positions from 18 on give NA.
    return caption(COMPRESSION_CAPTIONS, counter);
}

} // namespace obd
