#include "services/settings/lockedsettings.h"

#include <QCoreApplication>
#include <QThread>

namespace torvane {

LockedSettings::LockedSettings(const QString& organization, const QString& application, std::mutex& lock)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application)
    , m_lock(lock)
{
    // A pool thread has no event loop: the deferred write would never run there.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && thread() != app->thread())
        moveToThread(app->thread());
}

bool LockedSettings::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        bool handled = false;
        {
            std::lock_guard guard(m_lock);
            handled = QSettings::event(event);
        }
        // A copy: the function may replace this object's successor, never
        // this one while it runs.
        if (const std::function<void()> after = m_afterDeferredWrite)
            after();
        return handled;
    }
    return QSettings::event(event);
}

} // namespace torvane
