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
    if (!QMetaObject::invokeMethod(carrier, "run", Qt::QueuedConnection)) {
        LOG_FATAL << "Failed invoke method run";
    }
    // Posted after the queued call, so the carrier is deleted on the GUI
    // thread once that call has been delivered.
    carrier->deleteLater();
}
