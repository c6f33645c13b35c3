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
        std::lock_guard guard(m_lock);
        return QSettings::event(event);
    }
    return QSettings::event(event);
}

} // namespace torvane
