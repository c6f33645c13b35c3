#include "services/uicontext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "common/tracelogger.h"
#include "services/uicontextimpl.h"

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
    QThread* uiThread = app->thread();
    if (!uiThread) {
        LOG_ERROR << "No UI thread available";
        return;
    }

    auto* carrier = new UiContextImpl(std::move(function), m_alive);
    if (QThread::currentThread() != uiThread) {
        std::lock_guard lock(m_mutex);
        carrier->moveToThread(uiThread);
    }
    // The carrier's run deletes it once the call has been delivered; only a
    // call that could not be queued leaves its carrier to be deleted here.
    if (!QMetaObject::invokeMethod(carrier, "run", Qt::QueuedConnection)) {
        LOG_FATAL << "Failed invoke method run";
        carrier->deleteLater();
    }
}
