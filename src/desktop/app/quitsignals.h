#pragma once

#include <QObject>

class QSocketNotifier;

namespace torvane {

// Ends the application's event loop with exit code 0 when the process gets
// SIGTERM, SIGINT or SIGHUP (a session logout, Ctrl-C, a closed terminal), so
// that the orderly shut-down runs. The signal handler only writes the signal
// number into a pipe; the event loop reads it and quits. One instance at a
// time, made on the GUI thread once the application object exists; its
// destructor puts the default actions back. Fault signals are the crash
// handler's.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are installed.
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    // Emitted on the GUI thread before the loop is ended.
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace torvane
