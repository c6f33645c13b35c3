#include "services/uicontext.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "common/tracelogger.h"

UiContext::UiContext()
    : m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

UiContext::~UiContext()
{
    m_alive->store(false);
    m_alive.reset();
}

void UiContext::post(std::function<void()> function)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        LOG_ERROR << "No Qt app available";
        return;
    }
    // The call is queued to the application object, which lives on the GUI
    // thread and outlives every page. It carries the function itself: no
    // object of its own waits for a deferred deletion, so a deletion sent
    // ahead of the queued calls cannot take the call with it.
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    const bool queued = QMetaObject::invokeMethod(
        app,
        [function = std::move(function), alive = std::move(alive)] {
            const std::shared_ptr<std::atomic<bool>> owner = alive.lock();
            if (!owner || !owner->load()) {
                LOG_ERROR << "Context function already out of scope";
                return;
            }
            if (function)
                function();
        },
        Qt::QueuedConnection);
    if (!queued)
        LOG_FATAL << "Failed to queue a function for the GUI thread";
}
