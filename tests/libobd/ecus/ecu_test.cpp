/*
 * Checks how an Ecu learns what a control unit supports, by scripting answers into a fake proxy
 * and comparing both the requests sent and the state left behind. Set-up through init walks the
 * bitmaps of service 01 block by block, then reads scaling limits, ignition type, the lists of the
 * other services, the standard, the oxygen sensors and the name. Freeze-frame lists are read apart
 * from that, one per frame, and kept until a reset. A request without a script counts as failed,
 * and disabling the proxy ends the set-up early, which several tests use to look at one step
 * alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "ecutesting.h"
#include "fakeecu.h"
#include "logcapture.h"
#include "obd/ecus/ecu.h"
#include "obd/powertrain/fueltrim.h"
#include "obd/powertrain/saestandard.h"

using namespace obd;
using namespace obd::test;

namespace {

using Bytes = std::vector<uint8_t>;
using Requests = std::vector<Bytes>;

// True when exactly these bytes were sent as one request; a longer request that starts with them
// does not count.
bool contains(const Requests& requests, const Bytes& request)
{
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// A CAN name answer: 49 0A, the item count, then 20 bytes of name.
Bytes CanName(const std::string& acronym, const std::string& name)
{
    // 0x49 is service 09 plus 0x40, the mark of a positive answer. With the name below this makes
    // 23 bytes.
    Bytes answer{0x49, 0x0A, 0x01};
    // Four bytes of acronym, cut or filled with NUL: "ECM" becomes 45 43 4D 00.
    for (std::size_t i = 0; i < 4; ++i) {
        answer.push_back(i < acronym.size() ? static_cast<uint8_t>(acronym[i]) : 0);
    }
    answer.push_back('-');
    // Fifteen bytes of name, treated alike: the 13 letters of "EngineControl" are followed by two
    // NULs. 4 + 1 + 15 gives the 20 bytes.
    for (std::size_t i = 0; i < 15; ++i) {
        answer.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
    return answer;
}

} // namespace

// Supported ids and the walk over their blocks

TEST(Ecu, NewEcuListsOnlyTheFirstBlockAndAnswersDefaults)
{
    EcuOnFakeProxy f;
    Ecu& ecu = *f.ecu;
    for (ObdMode mode :
         {OBD_MODE_CURRENT_DATA, OBD_MODE_MONITOR_TESTS, OBD_MODE_CONTROL, OBD_MODE_VEHICLE_INFORMATION}) {
        // Id 0x00 is listed before anything is asked, since it is the request that reads the first
        // block.
        EXPECT_EQ(ecu.supportedIds(mode, 0), Bytes{0x00}) << mode;
        EXPECT_TRUE(ecu.isSupported(mode, 0x00, 0)) << mode;
        EXPECT_FALSE(ecu.isSupported(mode, 0x01, 0)) << mode;
    }
    EXPECT_TRUE(ecu.supportedIds(OBD_MODE_OXYGEN_SENSOR_TESTS, 0).empty());
    EXPECT_TRUE(ecu.supportedTids(OSL_B1S1).empty());
    EXPECT_EQ(ecu.id(), 0x7E8u);
    EXPECT_EQ(ecu.diagnosticProtocol(), DP_OBD);
    EXPECT_EQ(ecu.transportProtocol(), TP_CAN_11BIT);
    EXPECT_EQ(ecu.transportProtocolDescription(), "ISO 15765-4 (CAN 11/500)");
    EXPECT_EQ(ecu.standard(), OBD_STANDARD_UNKNOWN);
    EXPECT_EQ(ecu.name(), "");
    EXPECT_EQ(ecu.oxygenSensorBanks(), OXYGEN_SENSOR_BANK_NONE);
    EXPECT_EQ(ecu.ignitionType(), IGNITION_SPARK);
    // The limits that hold until the ECU reports its own. 655.35 is 65535 / 100, the top of a
    // two-byte value in steps of 0.01.
    EXPECT_EQ(ecu.equivalenceRatioMax(), 2u);
    EXPECT_EQ(ecu.oxygenSensorVoltageMax(), 8u);
    EXPECT_EQ(ecu.oxygenSensorCurrentMax(), 128u);
    EXPECT_EQ(ecu.intakeManifoldAbsolutePressureMax(), 255u);
    EXPECT_DOUBLE_EQ(ecu.airFlowRateMax(), 655.35);
    EXPECT_TRUE(f.proxy->exchanges().empty());
}

TEST(Ecu, WalkFollowsTheNextBlockBitAndStopsWithoutIt)
{
    EcuOnFakeProxy f;
    f.proxy->setEnabled(false); // the set-up stops after the service 01 walk
    // The top bit of the first byte stands for id 0x01. BE is 1011 1110, giving 01 and 03 to 07;
    // 13 is 0001 0011, giving 1C, 1F and 20. The last bit, 20, announces the next block.
    f.proxy->script({0x01, 0x00}, {{0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}});
    // No 0x40 in this block, so the walk ends here.
    f.proxy->script({0x01, 0x20}, {{0x7E8, Pids(0x20, {0x21, 0x33})}});

    ASSERT_TRUE(f.ecu->init(0));

    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0),
              (Bytes{0x00, 0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E,
                     0x0F, 0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F, 0x20, 0x21, 0x33}));
    const auto exchanges = f.proxy->exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].request, (Bytes{0x01, 0x00}));
    // The first request of the walk is given 11 s, the following one 3.5 s.
    EXPECT_EQ(exchanges[0].timeoutMs, 11000u);
    EXPECT_EQ(exchanges[1].request, (Bytes{0x01, 0x20}));
    EXPECT_EQ(exchanges[1].timeoutMs, 3500u);
}

TEST(Ecu, WalkAsksAtMostEightBlocks)
{
    EcuOnFakeProxy f;
    f.proxy->setEnabled(false);
    // The counter is an int because a uint8_t would wrap from 0xE0 to 0x00 and the loop would not
    // end.
    for (int block = 0; block <= 0xE0; block += 0x20) {
        f.proxy->script({0x01, static_cast<uint8_t>(block)},
                        {{0x7E8, {0x41, static_cast<uint8_t>(block), 0xFF, 0xFF, 0xFF, 0xFF}}});
    }
    ASSERT_TRUE(f.ecu->init(0));
    EXPECT_EQ(f.proxy->exchanges().size(), 8u);
    const Bytes ids = f.ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0);
    // Id 0x00 plus eight blocks of 32 ids: 257 entries.
    ASSERT_EQ(ids.size(), 1u + 8u * 32u);
    EXPECT_EQ(ids.back(), 0x00); // 0xE0 + 0x20 wraps to one byte
}

TEST(Ecu, FailedBlockEndsTheWalkWithItsRangeLoggedAndKeepsWhatWasFound)
{
    EcuOnFakeProxy f;
    LogCapture log;
    f.proxy->setEnabled(false);
    // 0x20 promises another block, but nothing is scripted for it, so that request fails.
    f.proxy->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0C, 0x20})}});

    EXPECT_TRUE(f.ecu->init(0));
    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0), (Bytes{0x00, 0x0C, 0x20}));
    // The range runs from the block id plus 1 to the block id plus 0x20.
    EXPECT_EQ(log.texts(3),
              std::vector<std::string>{"Failed to get supported 01 IDs 0x21 - 0x40 for ECU 0x7e8 frame 0x0"});
}

TEST(Ecu, FailedFirstBlockFailsTheSetUpAndAsksNothingElse)
{
    EcuOnFakeProxy f;
    LogCapture log;
    EXPECT_FALSE(f.ecu->init(0));
    EXPECT_EQ(f.proxy->exchanges().size(), 1u);
    EXPECT_EQ(log.count("Failed to get supported 01 IDs 0x1 - 0x20 for ECU 0x7e8 frame 0x0"), 1);
    // The fallback name is not set either, because init gives up before the naming step.
    EXPECT_EQ(f.ecu->name(), "");
}

TEST(Ecu, ThrowingBlockQueryCountsAsAFailedBlock)
{
    EcuOnFakeProxy f;
    LogCapture log;
    f.proxy->setEnabled(false);
    f.proxy->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0D, 0x20})}});
    // The exception must not leave init: it is handled like a missing answer, with the same log
    // line and the ids found so far kept.
    f.proxy->scriptThrow({0x01, 0x20}, [] { throw std::length_error("parser out of memory"); });
    EXPECT_TRUE(f.ecu->init(0));
    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0), (Bytes{0x00, 0x0D, 0x20}));
    EXPECT_EQ(log.count("Failed to get supported 01 IDs 0x21 - 0x40"), 1);
}

TEST(Ecu, OxygenSensorBanksFollowTheListedLocationPids)
{
    struct Row {
        std::initializer_list<int> pids;
        OxygenSensorBank banks;
    };
    // PID 0x13 and PID 0x1D describe two different sensor layouts; with both listed, 0x13 wins.
    const Row rows[] = {
        {{0x0C}, OXYGEN_SENSOR_BANK_NONE},
        {{0x13}, OXYGEN_SENSOR_BANK_13},
        {{0x1D}, OXYGEN_SENSOR_BANK_1D},
        {{0x13, 0x1D}, OXYGEN_SENSOR_BANK_13},
    };
    for (const Row& row : rows) {
        EcuOnFakeProxy f;
        f.proxy->setEnabled(false);
        f.proxy->script({0x01, 0x00}, {{0x7E8, Pids(0x00, row.pids)}});
        ASSERT_TRUE(f.ecu->init(0));
        EXPECT_EQ(f.ecu->oxygenSensorBanks(), row.banks);
    }
}

// Freeze frames

TEST(Ecu, FreezeFrameConfigurationIsDetectedOncePerFrameUntilReset)
{
    EcuOnFakeProxy f;
    LogCapture log;
    EXPECT_TRUE(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 3).empty());
    EXPECT_FALSE(f.ecu->isSupported(OBD_MODE_FREEZE_FRAME, 0x0C, 3));
    // One line from each of the two calls above.
    EXPECT_EQ(log.count("NO Oids for MODE 02 frame 3"), 2);

    // Service 02 carries the frame number as a third byte, and the answer repeats it before the
    // bitmap.
    f.proxy->script({0x02, 0x00, 0x03}, {{0x7E8, Bitmap({0x42, 0x00, 0x03}, 0x00, {0x02, 0x0C})}});
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(3));
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(3));
    // The second call is answered from the stored list.
    EXPECT_EQ(f.proxy->exchanges().size(), 1u);
    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 3), (Bytes{0x00, 0x02, 0x0C}));
    EXPECT_TRUE(f.ecu->isSupported(OBD_MODE_FREEZE_FRAME, 0x0C, 3));

    f.ecu->resetFreezeFrameConfiguration();
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(3));
    EXPECT_EQ(f.proxy->exchanges().size(), 2u);
}

TEST(Ecu, FailedFreezeFrameDetectionLeavesNoEntryAndIsTriedAgain)
{
    EcuOnFakeProxy f;
    LogCapture log;
    EXPECT_FALSE(f.ecu->detectFreezeFrameConfiguration(4));
    EXPECT_EQ(log.count("Failed to get supported 02 IDs 0x1 - 0x20 for ECU 0x7e8 frame 0x4"), 1);
    EXPECT_EQ(log.count("Failed to detect configuration -> remove frame details"), 1);
    EXPECT_TRUE(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 4).empty());
    // No entry was kept, so this call sends the request again instead of reporting the old
    // failure.
    EXPECT_FALSE(f.ecu->detectFreezeFrameConfiguration(4));
    EXPECT_EQ(f.proxy->exchanges().size(), 2u);
}

// Freeze-frame lists detected, read and reset from several threads at once
// (the trouble-code service's callers); this suite runs under the thread
// sanitizer. Every list read is one that was detected whole.
TEST(Ecu, FreezeFrameTableTakesConcurrentDetectionsReadsAndResets)
{
    EcuOnFakeProxy f;
    for (uint8_t frame = 0; frame < 4; ++frame) {
        f.proxy->script({0x02, 0x00, frame}, {{0x7E8, Bitmap({0x42, 0x00, frame}, 0x00, {0x02, 0x0C, 0x0D})}});
    }
    const Bytes detected{0x00, 0x02, 0x0C, 0x0D};
    std::atomic<bool> go{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the threads run.
        threads.emplace_back([&, t] {
            // Holds each thread back until all four are created, so that their work overlaps.
            while (!go) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 300; ++i) {
                // The offset t sets the threads on different frames at the same step: at i = 0
                // they take 0, 1, 2 and 3.
                const auto frame = static_cast<uint8_t>((i + t) % 4);
                // The last thread resets on every fifth step, 60 times in 300, and does nothing
                // else in that step.
                if (t == 3 && i % 5 == 0) {
                    f.ecu->resetFreezeFrameConfiguration();
                    continue;
                }
                f.ecu->detectFreezeFrameConfiguration(frame);
                const Bytes ids = f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, frame);
                // An empty list is allowed, as a reset may fall between the detection and the
                // read. A non-empty one must be complete.
                if (!ids.empty() && ids != detected) {
                    ++torn;
                }
                f.ecu->isSupported(OBD_MODE_FREEZE_FRAME, 0x0C, frame);
                f.ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0);
                f.ecu->name();
                f.ecu->oxygenSensorLocations();
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(torn, 0);
    // Whatever state the last reset left, the table must still work afterwards.
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(2));
    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 2), detected);
}

// A reset that overtakes a detection in flight leaves no list behind: the
// list was read before the codes (and frames) were cleared.
TEST(Ecu, ResetDuringADetectionDropsItsList)
{
    EcuOnFakeProxy f;
    f.proxy->script({0x02, 0x00, 0x01}, {{0x7E8, Bitmap({0x42, 0x00, 0x01}, 0x00, {0x02, 0x0C})}});
    // Limits the reset to the first request, so that the second detection below can finish
    // undisturbed.
    bool once = true;
    f.proxy->setOnExecute([&](const std::vector<uint8_t>&) {
        if (once) {
            once = false;
            f.ecu->resetFreezeFrameConfiguration();
        }
    });
    // The detection itself reports success; it is the list that is discarded.
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(1));
    LogCapture log;
    EXPECT_TRUE(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 1).empty());
    EXPECT_TRUE(f.ecu->detectFreezeFrameConfiguration(1));
    EXPECT_EQ(f.ecu->supportedIds(OBD_MODE_FREEZE_FRAME, 1), (Bytes{0x00, 0x02, 0x0C}));
}

// Set-up

namespace {

// An ECU whose service 01 walk lists `pids` (block 0x00 only); services 06
// and 08 list nothing and service 09 lists the name when asked to.
struct ScriptedEcu : EcuOnFakeProxy {
    ScriptedEcu(std::initializer_list<int> pids, TransportProtocol protocol = TP_CAN_11BIT, bool name = false,
                EcuId id = 0x7E8)
        : EcuOnFakeProxy(id, protocol)
    {
        // Scripts one answer for each block that Walk returns for these ids.
        for (const auto& [block, answer] : Walk(pids)) {
            proxy->script({0x01, static_cast<uint8_t>(block)}, {{id, answer}});
        }
        // An empty bitmap is a valid answer without ids, so these walks succeed instead of
        // failing.
        proxy->script({0x06, 0x00}, {{id, Bitmap({0x46, 0x00}, 0x00, {})}});
        proxy->script({0x08, 0x00}, {{id, Bitmap({0x48, 0x00}, 0x00, {})}});
        proxy->script(
            {0x09, 0x00},
            {{id, Bitmap({0x49, 0x00}, 0x00, name ? std::initializer_list<int>{0x0A} : std::initializer_list<int>{})}});
    }

    // Ids from 0xF0 up are those that set-up adds by itself; the PIDs scripted through this struct
    // stay far below that.
    Bytes extraIds() const
    {
        Bytes out;
        for (uint8_t id : ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0)) {
            if (id >= 0xF0) {
                out.push_back(id);
            }
        }
        return out;
    }
};

// The two answers differ in bit 3 of the second data byte: 0x07 has it clear, which means spark
// ignition, 0x0F has it set, which means compression.
const Bytes SPARK_STATUS{0x41, 0x01, 0x00, 0x07, 0x65, 0x00};
const Bytes COMPRESSION_STATUS{0x41, 0x01, 0x00, 0x0F, 0x65, 0x00};

} // namespace

TEST(EcuSetUp, AsksInItsOrderAndFillsTheConfiguration)
{
    ScriptedEcu f({0x01, 0x0B, 0x0D, 0x13, 0x1C, 0x4F, 0x50, 0x5E}, TP_CAN_11BIT, true);
    // The four bytes become the new limits: ratio 1, voltage 2, current 3, and pressure 4 x 10 =
    // 40.
    f.proxy->script({0x01, 0x4F}, {{0x7E8, {0x41, 0x4F, 0x01, 0x02, 0x03, 0x04}}});
    // 0x0A is 10, and times 10 this gives the air flow limit of 100.
    f.proxy->script({0x01, 0x50}, {{0x7E8, {0x41, 0x50, 0x0A, 0x00, 0x00, 0x00}}});
    f.proxy->script({0x01, 0x01}, {{0x7E8, SPARK_STATUS}});
    f.proxy->script({0x01, 0x1C}, {{0x7E8, {0x41, 0x1C, 0x01}}});
    // 0x03 has bits 0 and 1 set: sensors 1 and 2 of bank 1.
    f.proxy->script({0x01, 0x13}, {{0x7E8, {0x41, 0x13, 0x03}}});
    f.proxy->script({0x09, 0x0A}, {{0x7E8, CanName("ECM", "EngineControl")}});

    ASSERT_TRUE(f.ecu->init(0));

    // Requests for single PIDs depend on the service 01 walk, and the name request on the service
    // 09 walk, so those walks have to come first.
    EXPECT_EQ(f.requests(), (Requests{{0x01, 0x00},
                                      {0x01, 0x20},
                                      {0x01, 0x40},
                                      {0x01, 0x4F},
                                      {0x01, 0x50},
                                      {0x01, 0x01},
                                      {0x06, 0x00},
                                      {0x08, 0x00},
                                      {0x09, 0x00},
                                      {0x01, 0x1C},
                                      {0x01, 0x13},
                                      {0x09, 0x0A}}));
    EXPECT_EQ(f.extraIds(), (Bytes{0xF0, 0xF4, 0xF5, 0xF6, 0xF7}));
    EXPECT_EQ(f.ecu->equivalenceRatioMax(), 1u);
    EXPECT_EQ(f.ecu->oxygenSensorVoltageMax(), 2u);
    EXPECT_EQ(f.ecu->oxygenSensorCurrentMax(), 3u);
    EXPECT_EQ(f.ecu->intakeManifoldAbsolutePressureMax(), 40u);
    EXPECT_DOUBLE_EQ(f.ecu->airFlowRateMax(), 100.0);
    EXPECT_EQ(f.ecu->ignitionType(), IGNITION_SPARK);
    EXPECT_EQ(f.ecu->standard(), 1);
    EXPECT_EQ(f.ecu->standardDescription(), ObdStandardToString(1));
    EXPECT_FALSE(f.ecu->standardDescription().empty());
    EXPECT_EQ(f.ecu->oxygenSensorLocations(), (std::vector<OxygenSensorLocation>{OSL_B1S1, OSL_B1S2}));
    EXPECT_EQ(f.ecu->name(), "ECM");
    EXPECT_EQ(f.ecu->description(), "Engine Control Module");
}

TEST(EcuSetUp, FuelConsumptionIsOfferedWhenOneOfItsSourcesIs)
{
    struct Row {
        const char* what;
        TransportProtocol protocol;
        std::initializer_list<int> pids;
        Bytes status; // the answer to 01 01 when PID 0x01 is listed
        Bytes extra;
    };
    // 0xF0 is the fuel consumption id. The rows that get it have PID 0x5E on a CAN bus, load 0x04
    // with air flow 0x10 on a diesel, or on petrol either air flow or the set 0x0B, 0x0C and 0x0F.
    // 0xF7 appears in the rows that list 0x0B.
    const Row rows[] = {
        {"fuel rate on CAN", TP_CAN_11BIT, {0x0D, 0x5E}, {}, {0xF0, 0xF4, 0xF5, 0xF6}},
        {"fuel rate needs CAN", TP_KWP2000, {0x0D, 0x5E}, {}, {0xF4, 0xF5, 0xF6}},
        {"diesel", TP_CAN_11BIT, {0x01, 0x04, 0x0D, 0x10}, COMPRESSION_STATUS, {0xF0, 0xF4, 0xF5, 0xF6}},
        {"diesel without load", TP_CAN_11BIT, {0x01, 0x0D, 0x10}, COMPRESSION_STATUS, {0xF4, 0xF5, 0xF6}},
        {"diesel with boost",
         TP_CAN_29BIT,
         {0x01, 0x04, 0x0B, 0x0D, 0x10},
         COMPRESSION_STATUS,
         {0xF0, 0xF4, 0xF5, 0xF6, 0xF7}},
        {"petrol by air flow, no status", TP_ISO_9141, {0x0D, 0x10}, {}, {0xF0, 0xF4, 0xF5, 0xF6}},
        {"petrol by manifold pressure",
         TP_J1850,
         {0x01, 0x0B, 0x0C, 0x0D, 0x0F},
         SPARK_STATUS,
         {0xF0, 0xF4, 0xF5, 0xF6, 0xF7}},
        {"no source", TP_KWP2000, {0x0C, 0x0D}, {}, {0xF4, 0xF5, 0xF6}},
    };
    for (const Row& row : rows) {
        ScriptedEcu f(row.pids, row.protocol);
        if (!row.status.empty()) {
            f.proxy->script({0x01, 0x01}, {{0x7E8, row.status}});
        }
        ASSERT_TRUE(f.ecu->init(0)) << row.what;
        EXPECT_EQ(f.extraIds(), row.extra) << row.what;
        // Without a status answer the type stays at its default, spark.
        EXPECT_EQ(f.ecu->ignitionType(), row.status == COMPRESSION_STATUS ? IGNITION_COMPRESSION : IGNITION_SPARK)
            << row.what;
    }
}

TEST(EcuSetUp, FailedOrThrowingIgnitionRequestOffersNoFuelConsumptionAndGoesOn)
{
    for (bool throws : {false, true}) {
        // Air flow is listed, but with PID 0x01 listed and unanswered the ignition type is
        // unknown, so 0xF0 is withheld.
        ScriptedEcu f({0x01, 0x0D, 0x10});
        LogCapture log;
        if (throws) {
            f.proxy->scriptThrow({0x01, 0x01}, [] { throw std::runtime_error("decoder out of range"); });
        }
        ASSERT_TRUE(f.ecu->init(1));
        EXPECT_EQ(f.extraIds(), (Bytes{0xF4, 0xF5, 0xF6})) << throws;
        EXPECT_EQ(f.ecu->ignitionType(), IGNITION_SPARK);
        EXPECT_TRUE(contains(f.requests(), {0x09, 0x00})) << "later steps still run";
        // Position 1 counts from zero, hence number 2.
        EXPECT_EQ(f.ecu->name(), "ECU#2");
    }
}

TEST(EcuSetUp, FailedStepsLeaveTheirDefaults)
{
    // All four PIDs are listed and none is answered, so each step that reads one fails by itself.
    ScriptedEcu f({0x13, 0x1C, 0x4F, 0x50});
    LogCapture log;
    ASSERT_TRUE(f.ecu->init(0));
    EXPECT_EQ(log.count("Updating tester configuration 1 failed"), 1);
    EXPECT_EQ(log.count("Updating tester configuration 2 failed"), 1);
    EXPECT_EQ(log.count("Failed to get supported O2 sensors"), 1);
    EXPECT_EQ(f.ecu->equivalenceRatioMax(), 2u);
    EXPECT_DOUBLE_EQ(f.ecu->airFlowRateMax(), 655.35);
    EXPECT_EQ(f.ecu->standard(), OBD_STANDARD_UNKNOWN);
    EXPECT_EQ(f.ecu->standardDescription(), "");
    EXPECT_TRUE(f.ecu->oxygenSensorLocations().empty());
}

TEST(EcuSetUp, LegacyBusWalksServiceFivePerSensorAndCanDoesNot)
{
    for (TransportProtocol protocol : {TP_ISO_9141, TP_CAN_11BIT}) {
        ScriptedEcu f({0x13}, protocol);
        LogCapture log;
        f.proxy->script({0x01, 0x13}, {{0x7E8, {0x41, 0x13, 0x03}}});
        // Sensor 1 reports no test ids; sensor 2 reports 01, 02, 20 and, in
        // the next block, 21; the block after that fails.
        f.proxy->script({0x05, 0x00, 0x01}, {{0x7E8, Bitmap({0x45, 0x00, 0x01}, 0x00, {})}});
        f.proxy->script({0x05, 0x00, 0x02}, {{0x7E8, Bitmap({0x45, 0x00, 0x02}, 0x00, {0x01, 0x02, 0x20})}});
        // 0x20 in the block before leads here, and 0x40 leads on to a third block, which has no
        // script.
        f.proxy->script({0x05, 0x20, 0x02}, {{0x7E8, Bitmap({0x45, 0x20, 0x02}, 0x20, {0x21, 0x40})}});

        ASSERT_TRUE(f.ecu->init(0));

        Requests service05;
        for (const Bytes& request : f.requests()) {
            if (request[0] == 0x05) {
                service05.push_back(request);
            }
        }
        if (IsCanTransport(protocol)) {
            EXPECT_TRUE(service05.empty());
            EXPECT_TRUE(f.ecu->supportedTids(OSL_B1S1).empty());
            continue;
        }
        EXPECT_EQ(service05,
                  (Requests{{0x05, 0x00, 0x01}, {0x05, 0x00, 0x02}, {0x05, 0x20, 0x02}, {0x05, 0x40, 0x02}}));
        // A sensor that answers with an empty bitmap is given the ids 1 to 10.
        EXPECT_EQ(f.ecu->supportedTids(OSL_B1S1), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(f.ecu->supportedTids(OSL_B1S2), (Bytes{0x01, 0x02, 0x20, 0x21, 0x40}));
        EXPECT_TRUE(f.ecu->isSupported(OSL_B1S2, 0x21));
        EXPECT_FALSE(f.ecu->isSupported(OSL_B2S1, 0x01));
        EXPECT_EQ(log.count("Failed to get supported 05 TIDs 0x41 - 0x60"), 1);
    }
}

TEST(EcuSetUp, FailedFirstServiceFiveRequestLeavesTheSensorWithoutTestIds)
{
    ScriptedEcu f({0x13}, TP_KWP2000);
    LogCapture log;
    f.proxy->script({0x01, 0x13}, {{0x7E8, {0x41, 0x13, 0x01}}});
    ASSERT_TRUE(f.ecu->init(0));
    EXPECT_EQ(log.count("Failed to get supported 05 TIDs 0x01 - 0x20"), 1);
    // A failed request does not bring the default ids 1 to 10 that an empty bitmap does.
    EXPECT_TRUE(f.ecu->supportedTids(OSL_B1S1).empty());
}

TEST(EcuSetUp, AFailedOxygenSensorReadIsNoEcuWithoutSensorsAndIsReadAgainOnce)
{
    {
        // Neither PID 13 nor 1D: no sensors, and nothing failed.
        ScriptedEcu f({0x0C});
        ASSERT_TRUE(f.ecu->init(0));
        bool ok = false;
        EXPECT_TRUE(f.ecu->oxygenSensorLocations(&ok).empty());
        EXPECT_TRUE(ok);
    }
    ScriptedEcu f({0x13}, TP_KWP2000);
    LogCapture log;
    f.proxy->addEcu(std::make_shared<FakeEcu>(0x7E9));
    ASSERT_TRUE(f.ecu->init(0)); // PID 13 unanswered
    // Starts as true so that the call has to write false.
    bool ok = true;
    EXPECT_TRUE(f.ecu->oxygenSensorLocations(&ok).empty());
    EXPECT_FALSE(ok);
    // Another ECU's answer is not this one's.
    f.proxy->script({0x01, 0x13}, {{0x7E9, {0x41, 0x13, 0x03}}});
    EXPECT_FALSE(f.ecu->detectOxygenSensorLocations());
    f.ecu->oxygenSensorLocations(&ok);
    EXPECT_FALSE(ok);

    // The ECU answers: its locations, with their service 05 test ids.
    f.proxy->script({0x01, 0x13}, {{0x7E8, {0x41, 0x13, 0x01}}});
    f.proxy->script({0x05, 0x00, 0x01}, {{0x7E8, Bitmap({0x45, 0x00, 0x01}, 0x00, {0x01, 0x05})}});
    EXPECT_TRUE(f.ecu->detectOxygenSensorLocations());
    EXPECT_EQ(f.ecu->oxygenSensorLocations(&ok), std::vector<OxygenSensorLocation>{OSL_B1S1});
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.ecu->supportedTids(OSL_B1S1), (Bytes{0x01, 0x05}));
    // Read: asking again sends nothing and adds no test id twice.
    const std::size_t sent = f.requests().size();
    EXPECT_TRUE(f.ecu->detectOxygenSensorLocations());
    EXPECT_EQ(f.requests().size(), sent);
    EXPECT_EQ(f.ecu->supportedTids(OSL_B1S1), (Bytes{0x01, 0x05}));
}

TEST(EcuSetUp, NameFallsBackToTheEcuPositionAndAddress)
{
    struct Row {
        const char* what;
        bool listed;
        bool answered;
    };
    const Row rows[] = {{"not listed", false, false}, {"not answered", true, false}};
    for (const Row& row : rows) {
        ScriptedEcu f({0x0C}, TP_CAN_11BIT, row.listed, 0x7E9);
        ASSERT_TRUE(f.ecu->init(1)) << row.what;
        EXPECT_EQ(f.ecu->name(), "ECU#2") << row.what;
        EXPECT_EQ(f.ecu->description(), "Control Module 0x7E9") << row.what;
    }
}

TEST(EcuSetUp, NameWithoutTableRowKeepsTheReportedNamePart)
{
    ScriptedEcu f({0x0C}, TP_CAN_11BIT, true);
    f.proxy->script({0x09, 0x0A}, {{0x7E8, CanName("XYZ", "Mystery")}});
    ASSERT_TRUE(f.ecu->init(0));
    // "XYZ" has no known description, so the acronym is kept and the reported name part serves as
    // description without its NUL fill.
    EXPECT_EQ(f.ecu->name(), "XYZ");
    EXPECT_EQ(f.ecu->description(), "Mystery");
}

TEST(EcuSetUp, FourBankLayoutWithAllEightSensorsSwitchesTheFuelTrimByteB)
{
    struct Row {
        uint8_t sensors;
        bool byteB;
    };
    for (const Row& row : {Row{0xFF, true}, Row{0x7F, false}, Row{0xFE, false}}) {
        // The flag is shared by the whole process, so it is cleared before each row and once more
        // after the loop; otherwise a row or a later test would see the last result.
        FuelTrim::resetByteBInUse();
        ScriptedEcu f({0x1D});
        f.proxy->script({0x01, 0x1D}, {{0x7E8, {0x41, 0x1D, row.sensors}}});
        ASSERT_TRUE(f.ecu->init(0));
        EXPECT_EQ(f.ecu->oxygenSensorBanks(), OXYGEN_SENSOR_BANK_1D);
        EXPECT_EQ(FuelTrim::isByteBInUse(), row.byteB) << int(row.sensors);
    }
    FuelTrim::resetByteBInUse();
}

TEST(EcuSetUp, LostLinkSkipsTheRemainingSteps)
{
    ScriptedEcu f({0x01, 0x0D, 0x13, 0x1C});
    // The link goes down during the first request. Its answer still counts, so init succeeds, but
    // no further request goes out and the name stays empty.
    f.proxy->setOnExecute([&f](const Bytes&) { f.proxy->setEnabled(false); });
    EXPECT_TRUE(f.ecu->init(0));
    EXPECT_EQ(f.requests(), (Requests{{0x01, 0x00}}));
    EXPECT_EQ(f.ecu->name(), "");
}
