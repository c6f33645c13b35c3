#include "services/uicontextimpl.h"

#include "common/tracelogger.h"

UiContextImpl::UiContextImpl(std::function<void()> function, std::weak_ptr<std::atomic<bool>> alive)
    : QObject(nullptr)
    , m_function(std::move(function))
    , m_alive(std::move(alive))
{
}

void UiContextImpl::run()
{
    const std::shared_ptr<std::atomic<bool>> alive = m_alive.lock();
    if (alive && alive->load()) {
        if (m_function) {
            m_function();
        }
    } else {
        LOG_ERROR << "Context function already out of scope";
    }
    // Deleted only once its call has been delivered: a deletion queued with
    // the call would go with any early sending of the deferred deletions (as
    // QTest::qWait does), and the call with it, unseen.
    deleteLater();
}
