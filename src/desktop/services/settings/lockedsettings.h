#pragma once

#include <QSettings>

#include <functional>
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

    // Runs after each deferred write, without the mutex held (the store
    // checks there whether the write went through).
    void setAfterDeferredWrite(std::function<void()> function) { m_afterDeferredWrite = std::move(function); }

protected:
    bool event(QEvent* event) override;

private:
    std::mutex& m_lock;
    std::function<void()> m_afterDeferredWrite;
};

} // namespace torvane
