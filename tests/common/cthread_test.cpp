/*
 * Tests the life cycle of CThread: start, join, restart, destruction while joinable, and a join
 * from inside the thread itself. A CaptureLogger put in the trace slot shows whether CThread
 * logged anything. The workers use objects on the test's stack, so each test makes sure the thread
 * has been joined before those objects go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/cthread.h"

namespace {

// Locked because a worker thread may log while the test polls count(). The tests read lines
// directly only after the thread has been joined.
class CaptureLogger : public vantrel::TraceLogger {
public:
    CaptureLogger() { enabled = true; }
    void write(const std::string& line) override
    {
        std::lock_guard lock(m_mutex);
        lines.push_back(line);
    }
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return lines.size();
    }
    std::vector<std::string> lines;

private:
    std::mutex m_mutex;
};

struct Flag {
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
};

// Counts the run first, then spins until stop is set; with stop already true it returns at once.
void worker(Flag* flag)
{
    flag->runs++;
    while (!flag->stop.load())
        std::this_thread::yield();
}

} // namespace

TEST(CThread, StartJoinAndRestart)
{
    CaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    Flag flag;
    {
        vantrel::CThread thread("Worker");
        thread.join(); // never started: nothing happens
        // Set before starting, so both runs end by themselves and join() cannot hang.
        flag.stop = true;
        ASSERT_TRUE(thread.start(worker, &flag));
        thread.join();
        EXPECT_FALSE(thread.joinable());
        ASSERT_TRUE(thread.start(worker, &flag));
        thread.join();
    } // already joined: no log line
    vantrel::clearTraceLogger();
    EXPECT_EQ(flag.runs.load(), 2);
    EXPECT_TRUE(logger.lines.empty());
}

TEST(CThread, DestroyingARunningThreadLogsAndJoins)
{
    CaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    Flag flag;
    {
        vantrel::CThread thread("DispatcherTask");
        ASSERT_TRUE(thread.start(worker, &flag));
        // The thread's destructor blocks in its join until stop is set, so another thread has to
        // set it. The delay lets the destructor begin while the worker still spins.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            flag.stop = true;
        });
        stopper.detach();
    }
    vantrel::clearTraceLogger();
    EXPECT_TRUE(flag.stop.load());
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_NE(logger.lines[0].find("ERROR - DispatcherTask still joinable"), std::string::npos);
}

namespace {
// Carries the thread's own wrapper into the worker, which needs it to call join() on itself.
struct SelfJoin {
    vantrel::CThread* thread;
    std::atomic<bool> started{false};
};
void joinSelf(SelfJoin* self)
{
    // Wait until start() has stored the thread before joining it from inside.
    while (!self->started.load())
        std::this_thread::yield();
    self->thread->join();
}
} // namespace

TEST(CThread, SelfJoinIsLoggedNotThrown)
{
    CaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    vantrel::CThread thread("Self");
    SelfJoin self;
    self.thread = &thread;
    ASSERT_TRUE(thread.start(joinSelf, &self));
    // Set only after start() has returned; this releases the worker to try its join.
    self.started = true;
    // Wait for the worker's own join attempt to be refused.
    for (int i = 0; i < 2000; ++i) {
        if (logger.count() > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The refused join leaves the thread joinable, so the owner still has to join it here, before
    // self is destroyed. The loop above gives up after 2000 waits of 1 ms.
    thread.join();
    vantrel::clearTraceLogger();
    ASSERT_FALSE(logger.lines.empty());
    EXPECT_NE(logger.lines[0].find("FATAL - Thread join failed: "), std::string::npos);
    EXPECT_NE(logger.lines[0].find("(generic:"), std::string::npos);
}
