/*
 * Turns one console command into a background call on the repository and reports it through
 * signals. send() announces the request at once, runs the blocking call on a pool thread and, back
 * on this object's thread, emits the reply followed by the end of the busy state.
 */
#include "pages/troubleshoot/consoleviewmodel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTime>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <utility>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/donglerepository.h"

namespace torvane {

ConsoleViewModel::ConsoleViewModel(std::shared_ptr<tvn::DongleRepository> repository)
    : QObject(nullptr)
    , m_repository(std::move(repository))
{
}

// The watchers are children and go with this object; a task still running
// keeps its own copy of the repository and finishes unobserved.
ConsoleViewModel::~ConsoleViewModel() = default;

QString ConsoleViewModel::requestLine(const QString& command)
{
    return QLatin1Char('[') + QTime::currentTime().toString(Qt::TextDate) + QStringLiteral("] ") + command +
           QStringLiteral(" > ");
}

void ConsoleViewModel::send(const QString& command, int timeoutMs)
{
    emit busy(true, requestLine(command));

    auto* watcher = new QFutureWatcher<std::string>(this);
    // Connected before setFuture(), so that even a task that ends at once is not missed. The
    // watcher is inside its own signal here, hence deleteLater() and not delete.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const std::string reply = watcher->future().result();
        watcher->deleteLater();
        // An empty reply stands for every failure: no repository, an exception or no answer. The
        // reply goes out before the busy state ends.
        emit updated(reply.empty() ? torvane::tr(TXT_Request_timeout_or_failure) : QString::fromStdString(reply));
        emit busy(false, QString());
    });
    std::shared_ptr<tvn::DongleRepository> repository = m_repository;
    const unsigned timeout = timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0U;
    // The task captures copies only and never this object, which may be gone before it ends.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [repository, text = command.toStdString(), timeout]() -> std::string {
                                             if (!repository)
                                                 return {};
                                             try {
                                                 return repository->sendMessage(text, timeout);
                                             } catch (...) {
                                                 // An exception leaving the task would be thrown
                                                 // again by result() on the GUI thread.
                                                 return {};
                                             }
                                         }));
}

bool ConsoleViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

} // namespace torvane
