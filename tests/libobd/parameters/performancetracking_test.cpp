/*
 * Feeds hand-made answers to the spark and compression counter queries and checks which counters
 * they keep, what they return for the rest and which error lines they log. The transport protocol
 * of the ECU selects the layout: a CAN answer is one block with a count byte, while an older one
 * is a run of short frames. Parsed counters are stored in the query under the ECU they came from,
 * and the lookups read that store afterwards. Lookups log too when they find nothing, so several
 * tests depend on the order of parsing, looking up and comparing the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/performancetracking.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// The protocol must be set before the ECU is handed to a query, because parsing depends on it. The
// log lines print the id in decimal, so the default 0x7E8 appears there as 2024.
std::shared_ptr<FakeEcu> makeEcu(TransportProtocol protocol, EcuId id = 0x7E8)
{
    auto ecu = std::make_shared<FakeEcu>(id);
    ecu->setTransportProtocol(protocol);
    return ecu;
}

// A CAN answer with the given count byte and counters (position i holds i + 1
// unless listed as zero).
Bytes canAnswer(uint8_t type, uint8_t count, std::size_t counters, std::vector<std::size_t> zeros = {})
{
    // The count byte is taken as given and not derived from the number of counters, so that a case
    // can announce more counters than it carries.
    Bytes answer = {0x49, type, count};
    for (std::size_t i = 0; i < counters; ++i) {
        const bool zero = std::find(zeros.begin(), zeros.end(), i) != zeros.end();
        // Multiplying by 257 puts i + 1 into both bytes: position 2 holds 3 * 257 = 771 = 0x0303.
        // A read that starts one byte off mixes two neighbours, giving 0x0304 for instance, and is
        // caught.
        const unsigned value = zero ? 0 : static_cast<unsigned>(i + 1) * 257;
        answer.push_back(static_cast<uint8_t>(value >> 8));
        answer.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return answer;
}

std::vector<unsigned> positionsOf(const std::vector<PerformanceTrackingSpark::Counter>& counters)
{
    // This relies on Counter being an unscoped enum, whose values convert to unsigned without a
    // cast.
    return std::vector<unsigned>(counters.begin(), counters.end());
}

TEST(PerformanceTracking, RequestsAndSignatures)
{
    PerformanceTrackingSpark spark;
    PerformanceTrackingCompression compression;
    EXPECT_EQ(spark.getRequestData(), (Bytes{0x09, 0x08}));
    EXPECT_EQ(compression.getRequestData(), (Bytes{0x09, 0x0B}));
    EXPECT_EQ(spark.timeout(), 1500u);
    auto ecu = makeEcu(TP_CAN_11BIT);
    // The refused answers are complete and differ from the accepted ones in the type byte alone,
    // so nothing else can be the cause of the refusal. Each query accepts its own type afterwards,
    // which shows that a refusal does not block it.
    EXPECT_FALSE(spark.setResponseData(ecu, canAnswer(0x0B, 16, 16)));
    EXPECT_FALSE(compression.setResponseData(ecu, canAnswer(0x08, 16, 16)));
    EXPECT_TRUE(spark.setResponseData(ecu, canAnswer(0x08, 16, 16)));
    EXPECT_TRUE(compression.setResponseData(ecu, canAnswer(0x0B, 16, 16)));
}

TEST(PerformanceTracking, CanAnswers)
{
    struct Case {
        const char* name;
        Bytes answer;
        bool accepted;
        std::vector<unsigned> positions;
        std::vector<std::string> errors;
    };
    std::vector<unsigned> first16;
    for (unsigned i = 0; i < 16; ++i) {
        first16.push_back(i);
    }
    std::vector<unsigned> without3 = first16;
    without3.erase(without3.begin() + 3);
    std::vector<unsigned> all20;
    for (unsigned i = 0; i < 20; ++i) {
        all20.push_back(i);
    }
    // Sixteen counters take 3 + 16 * 2 = 35 bytes. Cutting one byte splits the last counter and
    // brings the answer below the length that a CAN answer needs to be accepted.
    Bytes short34 = canAnswer(0x08, 0x10, 16);
    short34.resize(34);
    // A count of 0x14 announces 20 counters, which would take 43 bytes. With 35 present the query
    // logs the length but still accepts the answer and keeps the 16 counters it could read. With
    // 34 it refuses the whole answer and keeps none, not even the 15 that are complete.
    const Case cases[] = {
        {"16 counters", canAnswer(0x08, 0x10, 16), true, first16, {}},
        {"a zero counter is not held", canAnswer(0x08, 0x10, 16, {3}), true, without3, {}},
        {"20 counters", canAnswer(0x08, 0x14, 20), true, all20, {}},
        {"count beyond the answer keeps what was read",
         canAnswer(0x08, 0x14, 16),
         true,
         first16,
         {"Invalid number of data bytes: 35"}},
        {"34 bytes", short34, false, {}, {"Invalid number of data bytes: 34", "invalid ECU id 2024"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = makeEcu(TP_CAN_29BIT);
        PerformanceTrackingSpark query;
        EXPECT_EQ(query.setResponseData(ecu, c.answer), c.accepted) << c.name;
        // This lookup must come before the log is compared. When nothing is stored for the ECU it
        // writes the "invalid ECU id" line that the 34-byte case expects as its second error.
        EXPECT_EQ(positionsOf(query.supportedCounters(*ecu)), c.positions) << c.name;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), c.errors) << c.name;
        // A refused case lists no positions, so the loop does nothing for it.
        for (unsigned p : c.positions) {
            EXPECT_EQ(query.counterValue(*ecu, static_cast<PerformanceTrackingSpark::Counter>(p)), (p + 1) * 257);
        }
    }
}

TEST(PerformanceTracking, MissingCounterOrEcuGivesZeroWithALine)
{
    LogCapture log;
    auto ecu = makeEcu(TP_CAN_11BIT);
    PerformanceTrackingSpark query;
    ASSERT_TRUE(query.setResponseData(ecu, canAnswer(0x08, 0x10, 16, {3})));
    // CATCOND1 is position 3, which arrived as zero and was not stored. Asking for it therefore
    // counts as asking for a counter that the ECU does not have.
    EXPECT_EQ(query.counterValue(*ecu, PerformanceTrackingSpark::CATCOND1), 0u);
    // The new ECU never answered this query. The result is 0 here as well, so only the log line
    // tells an unknown ECU (0x7E9 is 2025) from a missing counter.
    EXPECT_EQ(query.counterValue(*makeEcu(TP_CAN_11BIT, 0x7E9), PerformanceTrackingSpark::OBDCOND), 0u);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              (std::vector<std::string>{"Invalid counter: 3", "invalid ECU id 2025"}));
}

TEST(PerformanceTracking, LegacyAnswers)
{
    struct Case {
        const char* name;
        TransportProtocol protocol;
        Bytes answer;
        bool accepted;
        std::vector<std::pair<unsigned, unsigned>> counters;
        std::vector<std::string> errors;
    };
    // Each frame repeats the service, type and message number and then carries two counters. In
    // the first case 00 05 and 00 0A give 5 and 10 at positions 0 and 1. The 00 00 of the next
    // frame is dropped but still uses up position 2, so 00 03 lands at position 3. In the 8-byte
    // frames the last byte, 0xEE here, is not counter data. Nine bytes are a multiple of neither 7
    // nor 8, and six are less than one frame.
    const Case cases[] = {
        {"two 7-byte frames",
         TP_ISO_9141,
         {0x49, 0x0B, 0x01, 0x00, 0x05, 0x00, 0x0A, 0x49, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x03},
         true,
         {{0, 5}, {1, 10}, {3, 3}},
         {}},
        {"two 8-byte frames",
         TP_J1850,
         {0x49, 0x0B, 0x01, 0x01, 0x00, 0x00, 0x02, 0xEE, 0x49, 0x0B, 0x02, 0x00, 0x03, 0x00, 0x04, 0xEE},
         true,
         {{0, 256}, {1, 2}, {2, 3}, {3, 4}},
         {}},
        {"six bytes", TP_KWP2000, {0x49, 0x0B, 0x01, 0x00, 0x05, 0x00}, false, {}, {"Invalid number of data bytes: 6"}},
        {"frames that fit neither size",
         TP_ISO_9141,
         {0x49, 0x0B, 0x01, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x00},
         false,
         {},
         {"Invalid data received"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = makeEcu(c.protocol, 0x10);
        PerformanceTrackingCompression query;
        EXPECT_EQ(query.setResponseData(ecu, c.answer), c.accepted) << c.name;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), c.errors) << c.name;
        // A refused answer stores nothing, so there are no counters to compare.
        if (!c.accepted) {
            continue;
        }
        const auto held = query.supportedCounters(*ecu);
        // The sizes must match before the loop, which indexes the expected list by the number of
        // held counters.
        ASSERT_EQ(held.size(), c.counters.size()) << c.name;
        for (std::size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(static_cast<unsigned>(held[i]), c.counters[i].first) << c.name;
            EXPECT_EQ(query.counterValue(*ecu, held[i]), c.counters[i].second) << c.name;
        }
    }
}

// Several ECUs may answer one request; each keeps its own counters.
TEST(PerformanceTracking, CountersAreKeptPerEcu)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto engine = makeEcu(TP_CAN_11BIT, 0x7E8);
    auto transmission = makeEcu(TP_CAN_11BIT, 0x7E9);
    proxy->addEcu(engine);
    proxy->addEcu(transmission);
    // The second ECU sends zeros at positions 0 and 1, which leaves 14 of its 16 counters. The
    // differing sizes would reveal lists that were merged or swapped.
    proxy->script({0x09, 0x0B}, {{0x7E8, canAnswer(0x0B, 0x10, 16)}, {0x7E9, canAnswer(0x0B, 0x10, 16, {0, 1})}});
    PerformanceTrackingCompression query;
    ASSERT_EQ(query.update(proxy), TR_SUCCESS);
    EXPECT_EQ(query.supportedCounters(*engine).size(), 16u);
    EXPECT_EQ(query.counterValue(*engine, PerformanceTrackingCompression::OBDCOND), 257u);
    EXPECT_EQ(query.supportedCounters(*transmission).size(), 14u);

    // A later rejected answer of one ECU drops that ECU's counters only.
    proxy->script({0x09, 0x0B}, {{0x7E8, {0x49, 0x0B, 0x10}}});
    // The only answer of this round ends after the count byte and is refused, so the update as a
    // whole fails. The other ECU sent nothing this time, and its 14 counters from the first round
    // stay.
    EXPECT_EQ(query.update(proxy), TR_FAILURE);
    LogCapture log;
    EXPECT_TRUE(query.supportedCounters(*engine).empty());
    EXPECT_EQ(query.supportedCounters(*transmission).size(), 14u);
}

TEST(PerformanceTracking, CounterCaptions)
{
    // The index in this list is the position of the counter in the answer, so the order matters as
    // much as the wording. The first two captions are the same for both queries, and from position
    // 2 on the lists differ.
    const std::vector<std::string> spark = {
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
    const std::vector<std::string> compression = {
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
    PerformanceTrackingSpark sparkQuery;
    PerformanceTrackingCompression compressionQuery;
    // The lists have 28 and 18 captions. Running to 40 passes the end of both, where "NA" is
    // expected instead of a read beyond the table.
    for (unsigned p = 0; p < 40; ++p) {
        EXPECT_EQ(sparkQuery.counterDescription(static_cast<PerformanceTrackingSpark::Counter>(p)),
                  p < spark.size() ? spark[p] : "NA")
            << p;
        EXPECT_EQ(compressionQuery.counterDescription(static_cast<PerformanceTrackingCompression::Counter>(p)),
                  p < compression.size() ? compression[p] : "NA")
            << p;
    }
}

} // namespace
