#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace torvane::test {

// A dbus-daemon of the test's own, listening on a socket in a temporary
// folder, with a policy that lets anyone own and call anything. It goes with
// the test program, also when the program dies.
class PrivateDbusDaemon {
public:
    // type: "session" or "system" (the bus a fake system service lives on).
    explicit PrivateDbusDaemon(const QString& type = QStringLiteral("session"));
    ~PrivateDbusDaemon();
    PrivateDbusDaemon(const PrivateDbusDaemon&) = delete;
    PrivateDbusDaemon& operator=(const PrivateDbusDaemon&) = delete;

    // Empty when dbus-daemon is missing or did not start.
    QString address() const { return m_address; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
};

} // namespace torvane::test
