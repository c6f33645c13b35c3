#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fakebridge.h"
#include "recordingsettings.h"
#include "scriptedbus.h"
#include "transport/busthread.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

std::atomic<int> g_threadsEntered{0};

void countEntry(const char*)
{
    ++g_threadsEntered;
}

void lateWriteThread(const char* name)
{
    ++g_threadsEntered;
    // Runs long after it was created, as a thread on a loaded machine may.
    if (std::string(name) == "WriteThread")
        std::this_thread::sleep_for(500ms);
}

class SocketBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_threadsEntered = 0;
        BusThread::setEntryHook(&countEntry);
    }
    void TearDown() override { BusThread::setEntryHook(nullptr); }

    // The worker threads are gone: the bus is not read any more.
    static void expectNoThreadWork(const ScriptedSocketBus& bus)
    {
        const int reads = bus.reads();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(bus.reads(), reads);
    }

    LogCapture log;
    FakeBridge bridge;
    CountingObserver observer;
};

} // namespace

TEST_F(SocketBusTest, OpensConnectsStartsTheThreadsAndConfigures)
{
    ScriptedSocketBus bus;
    EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_EQ(g_threadsEntered, 2);
    EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure"));
    bridge.queue("ATZ\r");
    ASSERT_TRUE(bridge.waitUntilTaken(2s)); // the write thread runs
    while (bus.reads() == 0)
        std::this_thread::sleep_for(1ms); // and the read thread
    bus.close();
    EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure", "disconnect"));
    expectNoThreadWork(bus);
    EXPECT_EQ(observer.losses(), 0);
}

TEST_F(SocketBusTest, OpenFailuresUndoWhatWasBuilt)
{
    struct Case {
        const char* name;
        int connectResult;
        bool configureResult;
        int result;
        std::vector<std::string> steps;
        int threads;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"connect refused", 3, true, 3, {"connect"}, 0, nullptr},
        {"connect failed", 1, true, 1, {"connect"}, 0, nullptr},
        {"host down", 2, true, 2, {"connect"}, 0, nullptr},
        {"socket not created", 5, true, 5, {"connect"}, 0, nullptr},
        {"configure failed", 0, false, 1, {"connect", "configure", "disconnect"}, 2, "Configure failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        g_threadsEntered = 0;
        BusThread::setEntryHook(&countEntry);
        ScriptedSocketBus bus;
        bus.connectResult = c.connectResult;
        bus.configureResult = c.configureResult;
        EXPECT_EQ(bus.open(&bridge, &observer), c.result);
        EXPECT_EQ(bus.steps(), c.steps);
        EXPECT_FALSE(bus.connected());
        EXPECT_EQ(g_threadsEntered, c.threads);
        expectNoThreadWork(bus);
        EXPECT_EQ(log.count("Configure failed"), c.error && !c.configureResult ? 1 : 0);
        EXPECT_EQ(log.count("ReadThread still joinable") + log.count("WriteThread still joinable"), 0);
        EXPECT_EQ(observer.losses(), 0);
    }
}

TEST_F(SocketBusTest, AWorkerThreadThatRunsLateIsWaitedFor)
{
    // A loaded machine may run a new thread long after it was created: the
    // open waits for it rather than failing the connection.
    BusThread::setEntryHook(&lateWriteThread);
    ScriptedSocketBus bus;
    EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_EQ(g_threadsEntered, 2);
    EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure"));
    EXPECT_EQ(log.count("Failed to start threads on time"), 0);
    bridge.queue("ATZ\r");
    ASSERT_TRUE(bridge.waitUntilTaken(2s)); // the late write thread works
    bus.close();
    expectNoThreadWork(bus);
    EXPECT_EQ(observer.losses(), 0);
}

TEST_F(SocketBusTest, CloseAlwaysEndsInOneDisconnect)
{
    ScriptedSocketBus bus;
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    bus.close();
    bus.close(); // twice: no threads left, one more disconnect
    EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure", "disconnect", "disconnect"));
    expectNoThreadWork(bus);

    // A closed bus opens again with new threads.
    g_threadsEntered = 0;
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_EQ(g_threadsEntered, 2);
    bus.close();
    expectNoThreadWork(bus);
}

// A close (a cancel) that comes before open began is kept: the open that
// follows fails at once without connecting, so a connect to a silent address
// never runs to its bound after the user cancelled. Later opens work again.
TEST_F(SocketBusTest, ACloseBeforeOpenBeganCancelsThatOpen)
{
    ScriptedSocketBus bus;
    bus.close();
    EXPECT_THAT(bus.steps(), ElementsAre("disconnect"));
    EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_FAILED);
    EXPECT_THAT(bus.steps(), ElementsAre("disconnect"));
    EXPECT_EQ(g_threadsEntered, 0);

    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    bus.close();
    EXPECT_THAT(bus.steps(), ElementsAre("disconnect", "connect", "configure", "disconnect"));
}

TEST_F(SocketBusTest, OpeningAnOpenBusClosesTheOldLinkFirst)
{
    ScriptedSocketBus bus;
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure", "disconnect", "connect", "configure"));
    EXPECT_EQ(g_threadsEntered, 4);
    bus.close();
    expectNoThreadWork(bus);
    EXPECT_EQ(log.count("ReadThread still joinable") + log.count("WriteThread still joinable"), 0);
}

TEST_F(SocketBusTest, CloseDuringOpenCancelsItAtEachStep)
{
    // close arrives while connect waits, while configure runs, or once open
    // has finished: open undoes its work and never leaves a thread behind.
    {
        SCOPED_TRACE("during connect");
        ScriptedSocketBus bus;
        bus.connectDelay = 10s;
        auto opened = std::async(std::launch::async, [&] { return bus.open(&bridge, &observer); });
        while (bus.connects() == 0)
            std::this_thread::sleep_for(1ms);
        auto before = std::chrono::steady_clock::now();
        bus.close();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        EXPECT_EQ(opened.get(), BUS_OPEN_FAILED);
        EXPECT_THAT(bus.steps(), ElementsAre("connect", "disconnect", "disconnect"));
        EXPECT_EQ(g_threadsEntered, 0);
        EXPECT_FALSE(bus.connected());
    }
    {
        SCOPED_TRACE("during configure");
        g_threadsEntered = 0;
        ScriptedSocketBus bus;
        std::promise<void> inConfigure;
        bus.onConfigure = [&] {
            inConfigure.set_value();
            EXPECT_TRUE(bus.waitForInterrupt(5s)); // close has marked the bus
        };
        auto opened = std::async(std::launch::async, [&] { return bus.open(&bridge, &observer); });
        inConfigure.get_future().wait();
        auto closed = std::async(std::launch::async, [&] { bus.close(); });
        EXPECT_EQ(opened.get(), BUS_OPEN_FAILED);
        closed.get();
        EXPECT_THAT(bus.steps(), ElementsAre("connect", "configure", "disconnect", "disconnect"));
        expectNoThreadWork(bus);
        EXPECT_EQ(log.count("Configure failed"), 0);
    }
}

TEST_F(SocketBusTest, OpenRacingCloseLeavesNoThreadAndNoOpenLink)
{
    BusThread::setEntryHook(nullptr);
    bridge.readWait = 2ms; // quick joins: many rounds
    for (int i = 0; i < 200; ++i) {
        ScriptedSocketBus bus;
        bus.connectDelay = std::chrono::milliseconds(i % 3);
        std::atomic<bool> go{false};
        std::thread opener([&] {
            while (!go)
                std::this_thread::yield();
            bus.open(&bridge, &observer);
        });
        std::thread closer([&] {
            while (!go)
                std::this_thread::yield();
            if (i % 2)
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 7)));
            bus.close();
        });
        go = true;
        opener.join();
        closer.join();
        // Whichever came first, one more close leaves the bus closed.
        bus.close();
        ASSERT_FALSE(bus.connected());
        ASSERT_EQ(bus.steps().back(), "disconnect");
    }
    EXPECT_EQ(log.count("ReadThread still joinable") + log.count("WriteThread still joinable"), 0);
    EXPECT_EQ(observer.losses(), 0);
}
