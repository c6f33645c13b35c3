#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dispatchtesting.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/iquery.h"

using namespace obd;
using namespace dispatchtesting;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

// A query whose exchange takes a set virtual time, ends with a set result,
// may throw or wait at a gate, and writes a result that its caller reads.
class ScriptedQuery : public IQuery {
public:
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override
    {
        startTicks.push_back(GetTickMs());
        runs.fetch_add(1);
        entered.store(true);
        if (gate)
            gate->pass();
        if (clock)
            clock->advance(takesMs);
        if (throws)
            throw std::out_of_range("answer too short");
        value = 42; // what a decoder writes, read by the caller after the fetch
        return result;
    }
    unsigned timeout() const { return timeoutMs; }

    unsigned timeoutMs = 1500;
    TransactionResult result = TR_SUCCESS;
    uint32_t takesMs = 0;
    bool throws = false;
    Gate* gate = nullptr;
    ReadCountingClock* clock = nullptr;

    std::atomic<int> runs{0};
    std::atomic<bool> entered{false};
    std::vector<uint32_t> startTicks;
    int value = 0;
};

// A plain work item that holds the worker until its gate opens; it reads no clock.
class BusyItem : public IDispatchable {
public:
    void update(const std::shared_ptr<IObdProxy>&) override
    {
        entered.store(true);
        gate.pass();
    }
    Gate gate;
    std::atomic<bool> entered{false};
};

// Fetches through the process-wide dispatcher with a recording proxy and a
// virtual clock.
class FetcherFixture : public ::testing::Test {
protected:
    void SetUp() override { Dispatcher::getInstance().setProxy(proxy); }
    void TearDown() override
    {
        Dispatcher::getInstance().cancel();
        Dispatcher::getInstance().setProxy(nullptr);
    }

    std::shared_ptr<ScriptedQuery> query(unsigned timeoutMs = 1500)
    {
        auto q = std::make_shared<ScriptedQuery>();
        q->timeoutMs = timeoutMs;
        q->clock = &time.clock;
        return q;
    }

    // Runs a fetch on its own thread.
    std::future<bool> fetchAsync(const std::shared_ptr<ScriptedQuery>& q)
    {
        return std::async(std::launch::async, [q] { return Fetcher<ScriptedQuery>(q).fetch(); });
    }

    static bool isDone(std::future<bool>& f)
    {
        return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }

    ScopedClock time{1000};
    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
    LogCapture log;
};

} // namespace

TEST_F(FetcherFixture, WithoutConnectionReturnsAtOnce)
{
    proxy->setEnabled(false);
    auto q = query();
    EXPECT_FALSE(Fetcher<ScriptedQuery>(q).fetch());
    EXPECT_EQ(q->runs.load(), 0);
    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Proxy not connected"), 1);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(FetcherFixture, OutcomeOfTheQueryDecidesTheFetch)
{
    struct Case {
        const char* name;
        TransactionResult result;
        bool throws;
        bool fetched;
        const char* line;
    };
    const Case cases[] = {
        {"success", TR_SUCCESS, false, true, nullptr},
        {"time-out", TR_TIMEOUT, false, false, "Fetch done with timeout"},
        {"failure", TR_FAILURE, false, false, "Fetch done with failure"},
        // An exception from the decoder is contained on the worker.
        {"throws", TR_SUCCESS, true, false, "Fetch done with failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = query();
        q->result = c.result;
        q->throws = c.throws;
        log.clear();
        EXPECT_EQ(Fetcher<ScriptedQuery>(q).fetch(), c.fetched);
        EXPECT_EQ(q->runs.load(), 1);
        if (c.fetched) {
            EXPECT_EQ(q->value, 42);
        }
        const auto entries = log.entries();
        if (c.throws) {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0].level, vantrel::LOG_LEVEL_FATAL);
            EXPECT_EQ(entries[0].text, "Fetch task failed: answer too short");
        }
        if (c.line) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.back().level, vantrel::LOG_LEVEL_ERROR);
            EXPECT_EQ(entries.back().text, c.line);
        } else {
            EXPECT_TRUE(entries.empty());
        }
    }
}

TEST_F(FetcherFixture, WaitEndsAtTimeOutPlusFiftyFromQueueingAndTheExpiredTaskIsSkipped)
{
    // The worker is busy with an item that runs longer than the fetch may wait.
    auto busy = std::make_shared<BusyItem>();
    ASSERT_TRUE(Dispatcher::getInstance().update(busy));
    ASSERT_TRUE(waitFor([&] { return busy->entered.load(); }));

    auto q = query(1500);
    auto fetch = fetchAsync(q);
    // The fetch has queued its task and taken the time once it reads the clock.
    ASSERT_TRUE(time.clock.waitForReads(1));
    const uint32_t queuedAt = time.clock.now();

    time.clock.set(queuedAt + 1549);
    ASSERT_TRUE(time.clock.waitForReads(3));
    EXPECT_FALSE(isDone(fetch));
    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Future not ready"), 0);

    time.clock.set(queuedAt + 1550);
    EXPECT_FALSE(fetch.get());
    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Future not ready"), 1);

    // When the worker gets to the expired task it does not send its query.
    busy->gate.open();
    auto after = query();
    EXPECT_TRUE(Fetcher<ScriptedQuery>(after).fetch());
    EXPECT_EQ(q->runs.load(), 0);
}

TEST_F(FetcherFixture, CancelWhileAFetchWaitsEndsItByItsWait)
{
    auto busy = std::make_shared<BusyItem>();
    ASSERT_TRUE(Dispatcher::getInstance().update(busy));
    ASSERT_TRUE(waitFor([&] { return busy->entered.load(); }));
    auto q = query(1500);
    auto fetch = fetchAsync(q);
    ASSERT_TRUE(time.clock.waitForReads(1));
    const uint32_t queuedAt = time.clock.now();

    // The connection closes while the worker is busy; the worker is let go
    // only once the close waits for it.
    BlockingCall closer([] { Dispatcher::getInstance().cancel(); });
    ASSERT_TRUE(closer.waitUntilBlocked());
    busy->gate.open();
    closer.join();
    ASSERT_TRUE(time.clock.waitForReads(3));
    EXPECT_FALSE(isDone(fetch));

    time.clock.set(queuedAt + 1550);
    EXPECT_FALSE(fetch.get());
    EXPECT_EQ(countAt(log, vantrel::LOG_LEVEL_ERROR, "Future not ready"), 1);
    EXPECT_EQ(q->runs.load(), 0);
}

TEST_F(FetcherFixture, CallerGetsTheQueryBackOnlyAfterTheWorkerHasFinishedWithIt)
{
    // The query starts just before the fetch's wait runs out and is still
    // being answered when it does.
    Gate answer;
    auto q = query(1500);
    q->gate = &answer;
    std::atomic<bool> returned{false};
    int seen = -1;
    std::thread caller([&] {
        EXPECT_FALSE(Fetcher<ScriptedQuery>(q).fetch());
        returned = true;
        seen = q->value;
    });
    ASSERT_TRUE(waitFor([&] { return q->entered.load(); }));
    // The caller reads the time it queued at after queuing, which may be after
    // the worker entered the query: the clock moves on until its wait is over.
    ASSERT_TRUE(waitFor([&] {
        if (countAt(log, vantrel::LOG_LEVEL_ERROR, "Future not ready") == 1)
            return true;
        time.clock.advance(10);
        return false;
    }));
    EXPECT_FALSE(waitFor([&] { return returned.load(); }, 20));
    answer.open();
    caller.join();
    EXPECT_EQ(seen, 42);
}

TEST_F(FetcherFixture, RequestsAreSpacedThirtyMillisecondsApartWhateverTheirOutcome)
{
    struct Case {
        const char* name;
        uint32_t takesMs;
        TransactionResult result;
        std::vector<uint32_t> pauses;
    };
    const Case cases[] = {
        {"fast success", 12, TR_SUCCESS, {18}},
        {"instant success", 0, TR_SUCCESS, {30}},
        {"success just under", 29, TR_SUCCESS, {1}},
        {"success at the limit", 30, TR_SUCCESS, {}},
        {"slow success", 40, TR_SUCCESS, {}},
        {"time-out", 1500, TR_TIMEOUT, {}},
        // An adapter that answers at once with an error word ("NO DATA").
        {"fast failure", 5, TR_FAILURE, {25}},
        {"instant time-out", 0, TR_TIMEOUT, {30}},
        {"slow failure", 45, TR_FAILURE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = query();
        first->takesMs = c.takesMs;
        first->result = c.result;
        auto second = query();
        const size_t sleepsBefore = time.clock.sleeps().size();
        EXPECT_EQ(Fetcher<ScriptedQuery>(first).fetch(), c.result == TR_SUCCESS);
        EXPECT_TRUE(Fetcher<ScriptedQuery>(second).fetch());
        // The worker's pauses move the virtual clock, and the next request
        // starts only after the pause.
        const auto sleeps = time.clock.sleeps();
        ASSERT_GE(sleeps.size(), sleepsBefore + c.pauses.size());
        EXPECT_EQ(std::vector<uint32_t>(sleeps.begin() + sleepsBefore, sleeps.begin() + sleepsBefore + c.pauses.size()),
                  c.pauses);
        const uint32_t pause = c.pauses.empty() ? 0 : c.pauses[0];
        EXPECT_EQ(second->startTicks.at(0) - first->startTicks.at(0), c.takesMs + pause);
        // Let the second request's own pause end before the next case.
        ASSERT_TRUE(waitFor([&] { return time.clock.sleeps().size() == sleepsBefore + c.pauses.size() + 1; }));
    }
}

TEST_F(FetcherFixture, TheCallerHasTheOutcomeWhileTheWorkerPauses)
{
    time.clock.holdSleeps();
    auto q = query();
    EXPECT_TRUE(Fetcher<ScriptedQuery>(q).fetch());
    ASSERT_TRUE(waitFor([&] { return time.clock.sleeps().size() == 1; }));
    EXPECT_EQ(time.clock.sleeps()[0], 30u);

    // The next request waits for the end of the pause.
    auto next = query();
    auto fetch = fetchAsync(next);
    ASSERT_TRUE(time.clock.waitForReads(3));
    EXPECT_EQ(next->runs.load(), 0);
    time.clock.releaseSleeps();
    EXPECT_TRUE(fetch.get());
    EXPECT_EQ(next->startTicks.at(0) - q->startTicks.at(0), 30u);
}

// Run under the thread sanitizer: fetches from several threads, each reading
// its query's result afterwards, while the connection is closed and reopened.
TEST_F(FetcherFixture, ConcurrentFetchesAcrossCancelsStaySound)
{
    SetTimeSource(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> fetched{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                auto q = std::make_shared<ScriptedQuery>();
                q->timeoutMs = 20;
                q->result = TR_TIMEOUT;
                Fetcher<ScriptedQuery>(q).fetch();
                if (q->value == 42)
                    fetched.fetch_add(1);
            }
        });
    }
    // Keep closing until enough fetches went through between the closes
    // (each holds the worker for its 30 ms pause: a loaded machine with the
    // sanitizers gets through fewer of them per second).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 10 || (fetched.load() < 20 && std::chrono::steady_clock::now() < end); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Dispatcher::getInstance().cancel();
    }
    stop = true;
    for (auto& caller : callers)
        caller.join();
    Dispatcher::getInstance().cancel();
    SetTimeSource(&time.clock);
    EXPECT_GE(fetched.load(), 20);
}
