// Functions posted through a UiContext run later on the GUI thread, in order,
// and not at all once their owner is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "services/uicontext.h"
#include "waituntil.h"

namespace {

// Turns the GUI thread's event loop until the condition holds (at most 5 s),
// then deletes the carriers whose call has been delivered.
template <typename Condition>
bool turnLoopUntil(Condition condition)
{
    const bool held = torvane::test::waitUntil(condition, 5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return held;
}

void drainEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(UiContextTest, PostFromTheGuiThreadRunsOnALaterTurn)
{
    UiContext context;
    bool ran = false;
    context.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(turnLoopUntil([&] { return ran; }));
}

TEST(UiContextTest, PostsFromAWorkerRunOnTheGuiThreadInOrder)
{
    UiContext context;
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            context.post([&, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            });
        }
    });
    worker.join();
    ASSERT_TRUE(turnLoopUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (QThread* thread : threads) {
        EXPECT_EQ(thread, qApp->thread());
    }
}

// Deferred deletions may be sent on their own while a post waits for its
// turn (a test's helper does, and so does QTest::qWait): the post still runs,
// from the GUI thread as from a worker.
TEST(UiContextTest, APostOutlivesDeferredDeletionsSentBeforeIt)
{
    UiContext context;
    std::vector<int> ran;
    context.post([&] { ran.push_back(1); });
    std::thread worker([&] { context.post([&] { ran.push_back(2); }); });
    worker.join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(turnLoopUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(UiContextTest, FunctionsOfADestroyedOwnerAreSkippedAndLoggedOnce)
{
    obd::test::LogCapture log;
    bool ran = false;
    {
        auto context = std::make_unique<UiContext>();
        std::thread worker([&] { context->post([&] { ran = true; }); });
        worker.join();
    }
    drainEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.count("Context function already out of scope"), 1);
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries().front().level, vantrel::LOG_LEVEL_ERROR);
}

TEST(UiContextTest, OnlyTheDestroyedOwnersFunctionsAreSkipped)
{
    obd::test::LogCapture log;
    UiContext kept;
    std::vector<int> ran;
    {
        UiContext gone;
        kept.post([&] { ran.push_back(1); });
        gone.post([&] { ran.push_back(2); });
        kept.post([&] { ran.push_back(3); });
    }
    ASSERT_TRUE(turnLoopUntil([&] { return ran.size() == 2; }));
    drainEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.count("Context function already out of scope"), 1);
}

} // namespace
