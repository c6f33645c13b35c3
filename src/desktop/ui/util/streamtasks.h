#pragma once

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>
#include <utility>

#include "ui/util/streamtask.h"

namespace torvane {

// The streaming pool tasks of one live-data view model. Starting one stops
// the others, and the new one begins only when the newest earlier task has
// finished its pass: never two readers at once. Used on the owner's thread;
// the tasks themselves ask only isNewest.
class StreamTasks {
public:
    // Runs body(task) on the global pool; body loops while task.running().
    template <class Body>
    void start(Body body)
    {
        // The newest earlier task, which may still be finishing a stopped pass.
        QFuture<void> previous = m_futures.isEmpty() ? QFuture<void>() : m_futures.last();
        stop();
        // Finished tasks' flags are no longer needed.
        for (int i = static_cast<int>(m_futures.size()) - 1; i >= 0; --i) {
            if (m_futures.at(i).isFinished()) {
                m_futures.removeAt(i);
                m_tasks.removeAt(i);
            }
        }
        auto task = std::make_shared<StreamTask>(++m_generation);
        m_tasks.append(task);
        m_futures.append(
            QtConcurrent::run(QThreadPool::globalInstance(), [task, previous, body = std::move(body)]() mutable {
                previous.waitForFinished();
                body(*task);
            }));
    }

    void stop()
    {
        for (const auto& task : m_tasks)
            task->stop();
    }

    // No task started after this one: its end is the owner's end of streaming.
    bool isNewest(const StreamTask& task) const { return m_generation.load() == task.generation; }
    bool isNewest(int generation) const { return m_generation.load() == generation; }

    // For a task's end: runs ended() on the owner's thread if the task is
    // still the newest there, after every start made so far. Decided on the
    // task's own thread, a run that ends just as a newer one starts would
    // report its end after the newer start and show the owner idle while the
    // newer run polls. Nothing runs once the owner is gone.
    template <class Ended>
    void endOnOwnerThread(QObject* owner, const StreamTask& task, Ended ended)
    {
        const int generation = task.generation;
        QMetaObject::invokeMethod(
            owner,
            [this, generation, ended = std::move(ended)] {
                if (isNewest(generation))
                    ended();
            },
            Qt::QueuedConnection);
    }

    // For the owner's destructor. Stops every task first, so none starts
    // another pass during the wait, and makes none the newest: a task that
    // had not begun may run here, on this thread, and must not signal an
    // owner that is going away.
    void finish()
    {
        stop();
        ++m_generation;
        for (QFuture<void>& future : m_futures)
            future.waitForFinished();
    }

private:
    QList<QFuture<void>> m_futures;
    QList<std::shared_ptr<StreamTask>> m_tasks;
    // Counts the tasks started.
    std::atomic<int> m_generation{0};
};

} // namespace torvane
