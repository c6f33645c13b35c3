#pragma once

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <utility>

namespace torvane {

// The generation of a view model's loads. Every load, reset and disconnect
// starts a new generation; the results of a pool task are handed to the view
// model on its own thread, queued, and only while the task's generation is
// still the current one. So two overlapping loads never both fill a page, and
// a read that ends after a disconnect cannot bring old rows back.
//
// The token also keeps the futures of the tasks it started, so the owner's
// destructor can wait for them before the members they use go away.
class LoadToken {
public:
    LoadToken() = default;
    LoadToken(const LoadToken&) = delete;
    LoadToken& operator=(const LoadToken&) = delete;
    ~LoadToken();

    // GUI thread: starts a new generation and returns it.
    int next();

    // GUI thread: drops every result still on its way (disconnect, reset).
    void invalidate() { next(); }

    // Any thread: whether results of this generation are still wanted.
    bool isCurrent(int generation) const { return m_generation.load(std::memory_order_acquire) == generation; }

    // Any thread: runs deliver on the receiver's thread, queued, if by then
    // the generation is still current and the receiver still exists.
    template <typename Deliver>
    void deliver(QObject* receiver, int generation, Deliver&& deliver) const
    {
        QMetaObject::invokeMethod(
            receiver,
            [this, generation, receiver = QPointer<QObject>(receiver),
             deliver = std::forward<Deliver>(deliver)]() mutable {
                if (receiver && isCurrent(generation))
                    deliver();
            },
            Qt::QueuedConnection);
    }

    // GUI thread: keeps a running task's future; finished ones are dropped.
    void track(const QFuture<void>& future);

    // GUI thread: waits until every tracked task has ended.
    void waitForAll();

private:
    std::atomic<int> m_generation{0};
    QList<QFuture<void>> m_futures;
};

} // namespace torvane
