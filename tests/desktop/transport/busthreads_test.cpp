/*
 * Runs the bus read and write threads against a scripted bus and a fake bridge, checking what they
 * pass on, how writes are retried, how often a broken link is reported and how a stop takes
 * effect. Tests mostly script the bus and queue commands first, start the thread, wait on the bus
 * or the observer, and compare the counters after the join. The fakes are used by the running
 * threads, so they are declared before the thread objects and outlive them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakebridge.h"
#include "recordingsettings.h"
#include "scriptedbus.h"
#include "transport/readthread.h"
#include "transport/writethread.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;

namespace {

// Records the write thread's retry delays instead of sleeping.
struct SleepLog {
    std::mutex lock;
    std::vector<int> delays;
    // The returned function keeps a pointer to this object, so a SleepLog must outlive the thread
    // it is given to.
    WriteThread::Sleep sleeper()
    {
        return [this](std::chrono::milliseconds delay) {
            std::lock_guard guard(lock);
            delays.push_back(static_cast<int>(delay.count()));
        };
    }
    std::vector<int> get()
    {
        std::lock_guard guard(lock);
        return delays;
    }
};

// The flag comes first, because on a healthy bus the loop runs until it is set and a bare join
// would not return. The loss cases call this on a thread already joined, so a second join must be
// harmless.
void stopAndJoin(BusThread& thread)
{
    thread.requestStop();
    thread.join();
}

} // namespace

TEST(WriteThread, RetriesTimeOutsWithTheBytesNotYetWritten)
{
    struct Case {
        const char* name;
        // Result code and number of bytes taken for successive write calls: 0 is written, 1 an
        // error, 2 a time-out.
        std::vector<ScriptedBus::Write> script;
        std::vector<std::string> writes; // bytes of each write call
        // Waits in milliseconds between attempts, doubling from 4. No wait follows the fifth
        // time-out, which ends the attempts, so five time-outs give four delays.
        std::vector<int> delays;
        int losses;
    };
    // In the partial case the first call takes 3 of the 5 bytes of "010C\r", leaving "C\r"; the
    // second takes 1, leaving "\r"; the third takes that. An error is not retried, whatever came
    // before it: "time-out, then error" has one delay and one loss.
    const std::vector<Case> cases = {
        {"written at once", {{0, 5}}, {"010C\r"}, {}, 0},
        {"two time-outs, then written", {{2, 0}, {2, 0}, {0, 5}}, {"010C\r", "010C\r", "010C\r"}, {4, 8}, 0},
        {"five time-outs",
         {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}},
         {"010C\r", "010C\r", "010C\r", "010C\r", "010C\r"},
         {4, 8, 16, 32},
         1},
        {"partial progress: only the rest is sent again", {{2, 3}, {2, 1}, {0, 1}}, {"010C\r", "C\r", "\r"}, {4, 8}, 0},
        {"write error", {{1, 0}}, {"010C\r"}, {}, 1},
        {"time-out, then error", {{2, 2}, {1, 0}}, {"010C\r", "0C\r"}, {4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ScriptedBus bus;
        bus.scriptWrites(c.script);
        FakeBridge bridge;
        CountingObserver observer;
        SleepLog sleeps;
        WriteThread thread(&bus, &bridge, &observer);
        // Set before the start, or the first retry could really sleep and be missing from the log.
        thread.setSleep(sleeps.sleeper());
        bridge.queue("010C\r");
        thread.start();
        ASSERT_TRUE(thread.waitStarted());
        ASSERT_TRUE(bus.waitForWrites(c.writes.size(), 2s));
        if (c.losses > 0) {
            ASSERT_TRUE(observer.waitForLosses(c.losses, 2s));
            // The thread ended its loop by itself.
            thread.join();
            // The test has not asked for a stop yet, so the flag can only come from the thread's
            // own failure.
            EXPECT_TRUE(thread.stopRequested());
        }
        // Gives a surplus write or a second loss time to show up before the counts are compared.
        std::this_thread::sleep_for(20ms);
        stopAndJoin(thread);
        EXPECT_EQ(bus.writes(), c.writes);
        EXPECT_EQ(sleeps.get(), c.delays);
        EXPECT_EQ(observer.losses(), c.losses);
        EXPECT_EQ(log.count("Failed to write socket"), c.losses);
    }
}

// Two commands wait before the start and a third comes once both are written, so the loop must go
// on asking a bridge that has run empty.
TEST(WriteThread, KeepsWritingWhatTheBridgeGivesUntilStopped)
{
    ScriptedBus bus;
    FakeBridge bridge;
    CountingObserver observer;
    WriteThread thread(&bus, &bridge, &observer);
    bridge.queue("ATZ\r");
    bridge.queue("ATE0\r");
    thread.start();
    ASSERT_TRUE(thread.waitStarted());
    ASSERT_TRUE(bus.waitForWrites(2, 2s));
    bridge.queue("0100\r");
    ASSERT_TRUE(bus.waitForWrites(3, 2s));
    stopAndJoin(thread);
    EXPECT_EQ(bus.writes(), (std::vector<std::string>{"ATZ\r", "ATE0\r", "0100\r"}));
    EXPECT_EQ(observer.losses(), 0);
}

TEST(ReadThread, HandsChunksToTheBridgeAndReportsALostLinkOnce)
{
    struct Case {
        const char* name;
        // Result code and bytes for successive reads: 0 brings data, 1 is an error, 2 a close by
        // the peer, 3 nothing to read.
        std::vector<ScriptedBus::Read> script;
        std::string received;
        int losses;
        int fatal;
    };
    // In the error case the chunk "late" must not arrive: receiving just "OK" shows that the loop
    // ended at the error and did not read on.
    const std::vector<Case> cases = {
        {"data, nothing, data", {{0, "41 0C"}, {3, ""}, {0, " 1A F8\r\r>"}}, "41 0C 1A F8\r\r>", 0, 0},
        {"unknown results count as nothing", {{7, ""}, {-1, ""}, {0, ">"}}, ">", 0, 0},
        {"read error", {{0, "OK"}, {1, ""}, {0, "late"}}, "OK", 1, 1},
        {"closed by the peer", {{2, ""}}, "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ScriptedBus bus;
        bus.scriptReads(c.script);
        FakeBridge bridge;
        CountingObserver observer;
        ReadThread thread(&bus, &bridge, &observer);
        thread.start();
        ASSERT_TRUE(thread.waitStarted());
        if (c.losses > 0) {
            ASSERT_TRUE(observer.waitForLosses(1, 2s));
            thread.join(); // the loop ended by itself
        } else {
            ASSERT_TRUE(bus.waitForReadsDone(2s));
            // A read that finds nothing for a while reports nothing.
            std::this_thread::sleep_for(20ms);
        }
        stopAndJoin(thread);
        EXPECT_EQ(bridge.received(), c.received);
        EXPECT_EQ(observer.losses(), c.losses);
        EXPECT_EQ(log.count("Disconnected (read)"), c.fatal);
        // Counts fatal lines of any text, so a close by the peer, though a loss, must leave none.
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL).size(), static_cast<std::size_t>(c.fatal));
    }
}

// A stop requested before the start must survive the start. The queued command gives the writer
// something to take, so zero taken shows that the flag is checked before the bridge is asked.
TEST(BusThreads, StopBeforeTheBodyBeginsNeverTouchesTheBus)
{
    ScriptedBus bus;
    FakeBridge bridge;
    CountingObserver observer;
    bridge.queue("ATZ\r");
    ReadThread reader(&bus, &bridge, &observer);
    WriteThread writer(&bus, &bridge, &observer);
    reader.requestStop();
    writer.requestStop();
    reader.start();
    writer.start();
    reader.join();
    writer.join();
    EXPECT_EQ(bus.readCalls(), 0);
    EXPECT_TRUE(bus.writes().empty());
    EXPECT_EQ(bridge.taken(), 0);
}

TEST(BusThreads, ALossAfterTheOwnerStoppedIsNotReported)
{
    // Each bus call waits until the owner has set the stop flag, then fails.
    struct LateFailureBus : IReadableBus, IWritableBus {
        std::atomic<bool> stopped{false};
        int read(std::vector<uint8_t>&) override
        {
            while (!stopped)
                std::this_thread::sleep_for(1ms);
            return BUS_READ_ERROR;
        }
        int write(const std::vector<uint8_t>&, std::size_t& written) override
        {
            written = 0;
            while (!stopped)
                std::this_thread::sleep_for(1ms);
            return BUS_WRITE_ERROR;
        }
    } bus;
    LogCapture log;
    FakeBridge bridge;
    CountingObserver observer;
    bridge.queue("ATZ\r");
    ReadThread reader(&bus, &bridge, &observer);
    WriteThread writer(&bus, &bridge, &observer);
    reader.start();
    writer.start();
    ASSERT_TRUE(writer.waitStarted());
    ASSERT_TRUE(reader.waitStarted());
    // The writer must hold its command before the stop, or it would end without reaching the bus
    // and the late failure would not be exercised.
    ASSERT_TRUE(bridge.waitUntilTaken(2s));
    reader.requestStop();
    writer.requestStop();
    // Released only after both stop requests; earlier, the failures would count as real losses.
    bus.stopped = true;
    reader.join();
    writer.join();
    EXPECT_EQ(observer.losses(), 0);
}

TEST(BusThreads, BothThreadsFailingReportOnceEach)
{
    ScriptedBus bus;
    // The second failure, like the second queued command below, is there to catch a loop that
    // carries on after its first.
    bus.scriptReads({{1, ""}, {1, ""}});
    bus.scriptWrites({{1, 0}, {1, 0}});
    LogCapture log;
    FakeBridge bridge;
    CountingObserver observer;
    bridge.queue("ATZ\r");
    bridge.queue("ATZ\r");
    ReadThread reader(&bus, &bridge, &observer);
    WriteThread writer(&bus, &bridge, &observer);
    reader.start();
    writer.start();
    ASSERT_TRUE(observer.waitForLosses(2, 2s));
    reader.join();
    writer.join();
    EXPECT_EQ(observer.losses(), 2);
    EXPECT_EQ(bus.writes().size(), 1u); // the loop ended after its first failure
    EXPECT_EQ(log.count("Disconnected (read)"), 1);
    EXPECT_EQ(log.count("Failed to write socket"), 1);
}

namespace {

std::atomic<bool> g_releaseEntry{false};

// Holds a new read thread before it signals, until the test lets it go.
void heldEntry(const char* name)
{
    // Compares the text of the name, so only read threads are held and a write thread passes at
    // once.
    while (std::string(name) == "ReadThread" && !g_releaseEntry)
        std::this_thread::sleep_for(1ms);
}

} // namespace

TEST(BusThreads, WaitStartedTellsWhetherTheBodyBegan)
{
    ScriptedBus bus;
    FakeBridge bridge;
    CountingObserver observer;

    ReadThread started(&bus, &bridge, &observer);
    started.start();
    ASSERT_TRUE(started.waitStarted());
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(started.waitStarted()); // already signalled: no wait
    EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
    EXPECT_FALSE(started.start()); // one run per object
    stopAndJoin(started);

    // A thread the system runs late (as on a loaded machine) is waited for,
    // however late: it is not given up on.
    g_releaseEntry = false;
    // The hook belongs to the class, not to one object: it has to be in place before the late
    // thread starts and is taken out again below so that later threads are not affected.
    BusThread::setEntryHook(&heldEntry);
    ReadThread late(&bus, &bridge, &observer);
    late.start();
    // Another task opens the gate, since this thread is blocked in waitStarted meanwhile.
    auto release = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(300ms);
        g_releaseEntry = true;
    });
    EXPECT_TRUE(late.waitStarted());
    // Still false if waitStarted had returned before the 300 ms were over.
    EXPECT_TRUE(g_releaseEntry);
    release.get();
    stopAndJoin(late);
    BusThread::setEntryHook(nullptr);

    // Never started at all: no wait.
    WriteThread never(&bus, &bridge, &observer);
    before = std::chrono::steady_clock::now();
    EXPECT_FALSE(never.waitStarted());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
    // Joining a thread that was never started must return too.
    never.join();
}
