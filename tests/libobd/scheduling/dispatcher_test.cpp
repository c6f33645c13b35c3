/*
 * Exercises the dispatcher's worker thread with items that journal their runs, gates that hold the
 * worker inside an item, a fake proxy that records exchanges and a clock that the test sets. The
 * threading tests wait until the worker has reached a known state before they act or assert, and
 * compare thread counts with a baseline taken at their start. The keep-alive tests step the
 * virtual clock to the last quiet millisecond and then one past it. Tests of the process-wide
 * dispatcher use a fixture that attaches a proxy and afterwards cancels and detaches, because that
 * instance outlives each test; the others build their own objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dispatchtesting.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"

using namespace obd;
using namespace dispatchtesting;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

// Work item that records its runs in a shared journal and can be held at a gate.
class JournalItem : public IDispatchable {
public:
    // Shared by the items of one test. The lock guards the order; the two counters are atomics, so
    // overlapping runs are counted without the items having to take turns at the lock first.
    struct Journal {
        std::mutex lock;
        std::vector<int> order;
        std::atomic<int> active{0};
        std::atomic<int> maxActive{0};
        std::vector<int> snapshot()
        {
            std::lock_guard<std::mutex> guard(lock);
            return order;
        }
    };

    // The journal and the gate are borrowed, so both must outlive the item's last run.
    JournalItem(Journal& journal, int id, Gate* gate = nullptr)
        : m_journal(journal)
        , m_id(id)
        , m_gate(gate)
    {
    }

    // Counts itself in, passes the gate and only then journals: an item held at its gate has
    // `entered` set but no journal entry. An item that throws has already journalled and counted
    // itself out, so the shared counters stay right after the failure.
    void update(const std::shared_ptr<IObdProxy>& proxy) override
    {
        const int active = m_journal.active.fetch_add(1) + 1;
        int seen = m_journal.maxActive.load();
        // Raises the maximum to `active` if that is higher. A failed exchange reloads `seen`, so
        // the loop also ends when another thread has stored an equal or higher value. Two
        // overlapping items would make `active` 2 and leave 2 in maxActive for the test to find.
        while (active > seen && !m_journal.maxActive.compare_exchange_weak(seen, active)) {}
        entered.store(true);
        if (m_gate)
            m_gate->pass();
        sawProxy.store(proxy != nullptr);
        {
            std::lock_guard<std::mutex> guard(m_journal.lock);
            m_journal.order.push_back(m_id);
        }
        m_journal.active.fetch_sub(1);
        if (throws)
            throw std::runtime_error("decoder read past the answer");
    }

    std::atomic<bool> entered{false};
    std::atomic<bool> sawProxy{false};
    // A plain bool that the worker reads: set it before the item is added.
    bool throws = false;

private:
    Journal& m_journal;
    int m_id;
    Gate* m_gate;
};

class CountingObserver : public DispatcherTaskObserver {
public:
    void onItemDone() override { itemsDone.fetch_add(1); }
    void onIdle() override { idles.fetch_add(1); }
    std::atomic<int> itemsDone{0};
    std::atomic<int> idles{0};
};

// The process-wide dispatcher with a recording proxy; each test leaves it
// cancelled and without a proxy.
class DispatcherFixture : public ::testing::Test {
protected:
    void SetUp() override { Dispatcher::getInstance().setProxy(proxy); }
    void TearDown() override
    {
        // The cancel waits for an item in hand, so none is still using the fixture's proxy, log or
        // journal when these are destroyed after the test.
        Dispatcher::getInstance().cancel();
        Dispatcher::getInstance().setProxy(nullptr);
    }

    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
    LogCapture log;
    JournalItem::Journal journal;
};

} // namespace

TEST_F(DispatcherFixture, RefusesItemsWithoutAnEnabledProxyAndStartsNoThread)
{
    // Baseline for both thread checks: unchanged after the two refusals, one higher once an item
    // has been accepted.
    const int threadsBefore = settledThreadCount();
    auto item = std::make_shared<JournalItem>(journal, 1);

    // A proxy that is attached but disabled is refused in the same way as no proxy at all, with
    // one error line each.
    proxy->setEnabled(false);
    EXPECT_FALSE(Dispatcher::getInstance().update(item));
    Dispatcher::getInstance().setProxy(nullptr);
    EXPECT_FALSE(Dispatcher::getInstance().update(item));

    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Proxy not connected"), 2);
    EXPECT_EQ(threadCount(), threadsBefore);

    // The refusal leaves the task idle: a later update with a connection starts it.
    Dispatcher::getInstance().setProxy(proxy);
    proxy->setEnabled(true);
    EXPECT_TRUE(Dispatcher::getInstance().update(item));
    ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 1; }));
    EXPECT_TRUE(item->sawProxy);
    EXPECT_EQ(threadCount(), threadsBefore + 1);
}

TEST(DispatcherTask, ConcurrentFirstAddsStartOneWorkerAndRunBothItemsInTurn)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    // Whether the two adds really overlap depends on timing, hence the 20 rounds.
    for (int round = 0; round < 20; ++round) {
        JournalItem::Journal journal;
        CountingObserver observer;
        const int threadsBefore = settledThreadCount();
        {
            // Lives in an inner scope because its destruction must end the worker: the check after
            // the block waits for the thread count to fall back to the baseline. The journal and
            // the observer are declared outside it and so outlive the worker.
            DispatcherTask task(&observer);
            task.setProxy(proxy);
            auto first = std::make_shared<JournalItem>(journal, 1);
            auto second = std::make_shared<JournalItem>(journal, 2);
            std::atomic<int> ready{0};
            std::atomic<bool> added1{false}, added2{false};
            auto adder = [&](std::shared_ptr<JournalItem> item, std::atomic<bool>& added) {
                ready.fetch_add(1);
                // Spins until both adders are running, which brings the two add() calls as close
                // together as possible.
                while (ready.load() < 2) {}
                added = task.add(item);
            };
            std::thread a(adder, first, std::ref(added1));
            std::thread b(adder, second, std::ref(added2));
            a.join();
            b.join();
            EXPECT_TRUE(added1 && added2);
            ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 2; }));
            // Both adders have been joined, so the one extra thread is the worker. A second worker
            // would keep the count at two above the baseline.
            EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore + 1; }));
            EXPECT_EQ(journal.maxActive.load(), 1);
            // The observer hears "done" a moment after the journal entry.
            EXPECT_TRUE(waitFor([&] { return observer.itemsDone.load() == 2; }));
        }
        EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore; }));
    }
}

TEST(DispatcherTask, RunsItemsInQueueOrderAndSkipsThoseWhoseOwnerLetGo)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    CountingObserver observer;
    JournalItem::Journal journal;
    Gate gate;
    DispatcherTask task(&observer);
    task.setProxy(proxy);

    auto blocker = std::make_shared<JournalItem>(journal, 0, &gate);
    auto dropped = std::make_shared<JournalItem>(journal, 1);
    auto kept = std::make_shared<JournalItem>(journal, 2);
    auto last = std::make_shared<JournalItem>(journal, 3);
    ASSERT_TRUE(task.add(blocker));
    ASSERT_TRUE(waitFor([&] { return blocker->entered.load(); }));
    ASSERT_TRUE(task.add(dropped));
    ASSERT_TRUE(task.add(kept));
    ASSERT_TRUE(task.add(last));
    // This was the only owning reference, as the queue does not keep its items alive. The worker
    // is still held in the blocker, so item 1 is gone before its turn comes.
    dropped.reset();
    gate.open();

    ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 3; }));
    EXPECT_EQ(journal.snapshot(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(observer.itemsDone.load(), 3);
}

TEST(DispatcherTask, WorkerSurvivesAnItemThatThrows)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    CountingObserver observer;
    JournalItem::Journal journal;
    LogCapture log;
    DispatcherTask task(&observer);
    task.setProxy(proxy);

    auto bad = std::make_shared<JournalItem>(journal, 1);
    bad->throws = true;
    auto good = std::make_shared<JournalItem>(journal, 2);
    ASSERT_TRUE(task.add(bad));
    ASSERT_TRUE(task.add(good));
    // Waiting for two "done" reports shows that the item that threw is reported as well. By then
    // the worker is past it, so its log line can be counted.
    ASSERT_TRUE(waitFor([&] { return observer.itemsDone.load() == 2; }));
    EXPECT_EQ(journal.snapshot(), (std::vector<int>{1, 2}));
    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_FATAL, "Dispatched item failed: decoder read past the answer"), 1);
}

TEST_F(DispatcherFixture, CancelDropsTheQueueAndTheNextConnectionStartsAFreshWorker)
{
    const int threadsBefore = settledThreadCount();
    Gate gate;
    auto blocker = std::make_shared<JournalItem>(journal, 0, &gate);
    // Keeps the queued items alive. Without these references they would be skipped because their
    // owner let go, and the test could not show that the cancel dropped them.
    std::vector<std::shared_ptr<JournalItem>> queued;
    ASSERT_TRUE(Dispatcher::getInstance().update(blocker));
    ASSERT_TRUE(waitFor([&] { return blocker->entered.load(); }));
    for (int id = 1; id <= 3; ++id) {
        queued.push_back(std::make_shared<JournalItem>(journal, id));
        ASSERT_TRUE(Dispatcher::getInstance().update(queued.back()));
    }

    // The connection closes: the device goes first, then the dispatcher is cancelled.
    proxy->setEnabled(false);
    // Runs beside the test thread, which has to open the gate: a cancel called directly here would
    // wait for the blocker forever.
    BlockingCall closer([] { Dispatcher::getInstance().cancel(); });
    // The cancel waits for the item in hand.
    ASSERT_TRUE(closer.waitUntilBlocked());
    EXPECT_FALSE(closer.done());
    gate.open();
    closer.join();

    EXPECT_EQ(journal.snapshot(), (std::vector<int>{0}));
    EXPECT_TRUE(waitFor([&] { return threadCount() == threadsBefore; }));

    // No worker until the proxy is enabled again; the new queue starts empty.
    auto next = std::make_shared<JournalItem>(journal, 4);
    EXPECT_FALSE(Dispatcher::getInstance().update(next));
    // The proxy was disabled but never detached, so enabling it is enough and no new setProxy() is
    // needed after the cancel.
    proxy->setEnabled(true);
    EXPECT_TRUE(Dispatcher::getInstance().update(next));
    ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 2; }));
    EXPECT_EQ(journal.snapshot(), (std::vector<int>{0, 4}));
}

TEST(DispatcherKeepAlive, SentAfterMoreThanFiveSecondsOfQuietAndPushedBackByEachItem)
{
    const uint32_t t0 = 100000;
    ScopedClock time(t0);
    auto proxy = std::make_shared<FakeObdProxy>();
    JournalItem::Journal journal;
    // Declared after the clock, the proxy and the journal, so its worker ends before they are
    // destroyed.
    Dispatcher::DispatcherImpl impl;
    impl.task.setProxy(proxy);

    auto item = std::make_shared<JournalItem>(journal, 1);
    ASSERT_TRUE(impl.task.add(item)); // completes at t0
    ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 1; }));
    // The worker reads the clock once more when it has finished an item, then
    // in its idle passes; the clock moves only after that.
    ASSERT_TRUE(time.clock.waitForReads(2));

    // Exactly 5000 ms of quiet is not enough.
    time.clock.set(t0 + 5000);
    // Without this wait, the zero below could merely mean that the worker had not yet looked at
    // the new time.
    ASSERT_TRUE(time.clock.waitForReads(3));
    EXPECT_EQ(proxy->exchanges().size(), 0u);

    time.clock.set(t0 + 5001);
    ASSERT_TRUE(waitFor([&] { return proxy->exchanges().size() == 1; }));
    const auto first = proxy->exchanges()[0];
    EXPECT_EQ(first.request, (std::vector<uint8_t>{0x01, 0x00}));
    EXPECT_EQ(first.timeoutMs, 500u);
    ASSERT_TRUE(time.clock.waitForReads(2));

    // The keep-alive's own completion starts the next period.
    time.clock.set(t0 + 10001);
    ASSERT_TRUE(time.clock.waitForReads(3));
    EXPECT_EQ(proxy->exchanges().size(), 1u);
    // The first keep-alive completed at t0 + 5001, so t0 + 10001 was exactly 5000 ms of quiet and
    // this is 5001.
    time.clock.set(t0 + 10002);
    ASSERT_TRUE(waitFor([&] { return proxy->exchanges().size() == 2; }));
    ASSERT_TRUE(time.clock.waitForReads(2));

    // An item at t0 + 12000 pushes the next one back to after t0 + 17000.
    time.clock.set(t0 + 12000);
    auto other = std::make_shared<JournalItem>(journal, 2);
    ASSERT_TRUE(impl.task.add(other));
    ASSERT_TRUE(waitFor([&] { return journal.snapshot().size() == 2; }));
    ASSERT_TRUE(time.clock.waitForReads(2));
    time.clock.set(t0 + 17000);
    ASSERT_TRUE(time.clock.waitForReads(3));
    // Without the item, a keep-alive would have been due from t0 + 15003, counted from the one at
    // t0 + 10002. A count still at 2 shows that the item moved it.
    EXPECT_EQ(proxy->exchanges().size(), 2u);
    time.clock.set(t0 + 17001);
    ASSERT_TRUE(waitFor([&] { return proxy->exchanges().size() == 3; }));
}

TEST(DispatcherKeepAlive, AnIdleWorkerOnTheRealClockSleepsUntilTheKeepAliveIsDue)
{
    Dispatcher::DispatcherImpl impl;
    // Just after an item: the rest of the 5000 ms of quiet and one more, so
    // the idle call after the pause sends the keep-alive.
    impl.onItemDone();
    const uint32_t pause = impl.idlePauseMs();
    // With no time lost between the two calls the pause is 5000 + 1 = 5001 ms. The lower bound
    // leaves about 100 ms for a slow machine.
    EXPECT_GE(pause, 4900u);
    EXPECT_LE(pause, 5001u);
    // Overdue (a keep-alive is about to be queued): the short poll.
    impl.lastActivity = GetTickMs() - 6000;
    // The remainder, 5001 - 6000, is below zero, which an unsigned pause cannot hold, so this case
    // needs its own value.
    EXPECT_EQ(impl.idlePauseMs(), DispatcherTask::IDLE_POLL_MS);

    // A virtual clock moves without waking the worker: it is looked at every
    // short poll, however far the keep-alive is.
    ScopedClock time(100000);
    impl.onItemDone();
    EXPECT_EQ(impl.idlePauseMs(), DispatcherTask::IDLE_POLL_MS);
}

TEST(DispatcherKeepAlive, RequestAndFailureHandling)
{
    // Each row calls update() directly on the test thread, with no worker. A cancelled keep-alive
    // or a missing proxy means no request and no error line; an exchange that does not succeed is
    // logged once.
    struct Case {
        const char* name;
        bool withProxy;
        bool cancelled;
        TransactionResult result;
        size_t requests;
        int failureLines;
    };
    const Case cases[] = {
        {"success", true, false, TR_SUCCESS, 1, 0},   {"time-out", true, false, TR_TIMEOUT, 1, 1},
        {"failure", true, false, TR_FAILURE, 1, 1},   {"cancelled", true, true, TR_SUCCESS, 0, 0},
        {"no proxy", false, false, TR_SUCCESS, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto proxy = std::make_shared<FakeObdProxy>();
        // Nothing is scripted for the request, so the fake answers it with the row's result. The
        // last two rows never get that far.
        proxy->setUnscriptedResult(c.result);
        KeepAliveDispatchable keepAlive;
        if (c.cancelled)
            keepAlive.cancel();
        keepAlive.update(c.withProxy ? std::shared_ptr<IObdProxy>(proxy) : nullptr);
        EXPECT_EQ(proxy->exchanges().size(), c.requests);
        EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Keep alive dispatch failed"), c.failureLines);
    }
}

// Run under the thread sanitizer: updates from several threads race with
// cancels and with a later proxy hand-over.
TEST_F(DispatcherFixture, UpdatesRacingCancelsStaySound)
{
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                // The caller owns the item only until its next turn of the loop, so an accepted
                // item may be gone before the worker reaches it. That is why accepted items and
                // journalled runs are checked separately.
                auto item = std::make_shared<JournalItem>(journal, 1);
                if (Dispatcher::getInstance().update(item))
                    accepted.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    // Keep closing until enough items ran between the closes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Runs at least 30 rounds, then goes on until 20 items have run or the five seconds are over.
    // The deadline turns a stall into a failed check below instead of an endless loop.
    for (int round = 0; round < 30 || (journal.snapshot().size() < 20 && std::chrono::steady_clock::now() < end);
         ++round) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        Dispatcher::getInstance().cancel();
        // Rounds 0, 10, 20 and so on attach the same proxy again while the callers keep updating.
        if (round % 10 == 0)
            Dispatcher::getInstance().setProxy(proxy);
    }
    stop = true;
    for (auto& caller : callers)
        caller.join();
    EXPECT_GT(accepted.load(), 0);
    EXPECT_GE(journal.snapshot().size(), 20u);
    // Updates after a cancel start a fresh worker; a maximum of 1 shows that no old worker was
    // still running an item beside it.
    EXPECT_EQ(journal.maxActive.load(), 1);
}
