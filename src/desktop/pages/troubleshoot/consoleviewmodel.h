#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tvn {
class DongleRepository;
}

namespace torvane {

// Sends the console's raw adapter commands. Each command runs on the global
// thread pool; the pool task only talks to the repository and hands back the
// reply, and a watcher owned by this object delivers it on the GUI thread. A
// view model destroyed during a command therefore receives nothing, and the
// command ends on its own in the library.
class ConsoleViewModel : public QObject {
    Q_OBJECT
public:
    explicit ConsoleViewModel(std::shared_ptr<tvn::DongleRepository> repository);
    ~ConsoleViewModel() override;

    // GUI thread. Emits busy(true, request line) at once, then updated(reply)
    // and busy(false, "") once the adapter has answered or the query failed.
    void send(const QString& command, int timeoutMs);
    bool isConnected() const;

    // "[HH:mm:ss] " + command + " > ".
    static QString requestLine(const QString& command);

signals:
    void busy(bool busy, const QString& request);
    void updated(const QString& response);

private:
    std::shared_ptr<tvn::DongleRepository> m_repository;
};

} // namespace torvane
