#pragma once

#include <QSettings>

#include <mutex>

namespace torvane {

// A QSettings object shared by several threads: its users hold the given
// mutex around every call, and the deferred write that QSettings runs from
// its own event takes the same mutex. Made on any thread, it moves to the
// application's thread, whose event loop runs that deferred write.
class LockedSettings : public QSettings {
    Q_OBJECT
public:
    LockedSettings(const QString& organization, const QString& application, std::mutex& lock);

protected:
    bool event(QEvent* event) override;

private:
    std::mutex& m_lock;
};

} // namespace torvane
