/*
 * Checks that a result handed to a LoadToken reaches its receiver from the receiver's event loop,
 * in order, and just while its generation is the current one. Each test takes a generation from
 * next(), delivers callbacks under it and then turns the loop, because deliver() itself runs
 * nothing. A newer next(), invalidate() or the receiver's end drops what has not run yet.
 */
#include "ui/util/loadtoken.h"

#include "waituntil.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <memory>

using torvane::LoadToken;
using torvane::test::waitUntil;

namespace {

TEST(LoadTokenTest, OnlyTheCurrentGenerationDelivers)
{
    LoadToken token;
    QObject receiver;
    QList<int> delivered;

    const int first = token.next();
    const int second = token.next();
    token.deliver(&receiver, first, [&] { delivered.append(first); });
    token.deliver(&receiver, second, [&] { delivered.append(second); });
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, QList<int>{second});

    // A disconnect while results are on their way drops them.
    const int third = token.next();
    token.deliver(&receiver, third, [&] { delivered.append(third); });
    token.invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, QList<int>{second});
}

TEST(LoadTokenTest, PoolResultsArriveOnTheReceiversThreadInOrder)
{
    LoadToken token;
    QObject receiver;
    QList<int> delivered;
    bool onReceiverThread = true;

    const int generation = token.next();
    // The callbacks write to locals of this test by reference, so they must run on the test's own
    // thread, which the flag checks.
    token.track(QtConcurrent::run(QThreadPool::globalInstance(), [&] {
        for (int i = 0; i < 3; ++i)
            token.deliver(&receiver, generation, [&, i] {
                onReceiverThread = onReceiverThread && QThread::currentThread() == receiver.thread();
                delivered.append(i);
            });
    }));
    // This ends the pool job but runs no callback: the three are queued for this thread, so the
    // loop has to turn in waitUntil() before the list fills.
    token.waitForAll();
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 3; }));
    EXPECT_EQ(delivered, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(onReceiverThread);
}

TEST(LoadTokenTest, AGoneReceiverGetsNothing)
{
    LoadToken token;
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    token.deliver(receiver.get(), token.next(), [&] { called = true; });
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
