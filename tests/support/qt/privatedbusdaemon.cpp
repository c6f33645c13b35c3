/*
 * Starts a separate dbus-daemon from a configuration written to a temporary folder and reads the
 * bus address from its standard output. A constructor step that fails returns early and leaves the
 * address empty, which callers can test.
 */
#include "privatedbusdaemon.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <sys/prctl.h>

#include <csignal>

namespace torvane::test {

PrivateDbusDaemon::PrivateDbusDaemon(const QString& type)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    m_dir = std::make_unique<QTemporaryDir>();
    QFile config(m_dir->filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>%1</type><listen>unix:dir=%2</listen>"
                                "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                "</policy></busconfig>\n")
                     .arg(type, m_dir->path())
                     .toUtf8());
    config.close();

    m_daemon = std::make_unique<QProcess>();
    // Runs in the child before the daemon's program is loaded. The kernel sends the signal when
    // the thread that started the child ends, so create this object on a thread that outlives its
    // use.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon->start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
    if (!m_daemon->waitForStarted(5000))
        return;
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of 100 ms, about 5 s in all, because output may arrive before the line is
    // complete.
    while (!m_daemon->canReadLine() && waited.elapsed() < 5000)
        m_daemon->waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
}

PrivateDbusDaemon::~PrivateDbusDaemon()
{
    // The process may never have started or may have ended already.
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->kill();
        m_daemon->waitForFinished(5000);
    }
}

} // namespace torvane::test
