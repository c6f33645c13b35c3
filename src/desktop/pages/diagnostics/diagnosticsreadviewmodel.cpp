/*
 * Carries a page's read to the pool and its result back to the GUI thread. A derived load() takes
 * a generation from beginLoad() and gives it to startRead() with the read itself; finish() then
 * emits the outcome. The shared token numbers the loads and tracks the tasks for the destructor.
 */
#include "pages/diagnostics/diagnosticsreadviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "tvn/diagnosticsrepository.h"
#include "ui/reports/reportexport.h"

namespace torvane {

DiagnosticsReadViewModel::DiagnosticsReadViewModel(Repository repository, ReportBuilder report)
    : m_repository(std::move(repository))
    , m_report(report)
{
}

DiagnosticsReadViewModel::~DiagnosticsReadViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool DiagnosticsReadViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

std::optional<int> DiagnosticsReadViewModel::beginLoad()
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return std::nullopt;
    }
    return generation;
}

void DiagnosticsReadViewModel::startRead(int generation, Read read)
{
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), [this, repository = m_repository, generation, read] {
        const auto current = [this, generation] { return m_token.isCurrent(generation); };
        // A task may wait in the pool's queue while a newer load begins; it then ends here without
        // reading.
        if (!current())
            return;
        Result result = read(repository, current);
        m_token.deliver(this, generation, [this, result = std::move(result)] { finish(result); });
    }));
}

void DiagnosticsReadViewModel::finish(const Result& result)
{
    // Both branches can run for one result: a partial read shows its rows first and reports the
    // failure after them.
    if (result.show)
        result.show();
    if (result.failure)
        emit failed();
    emit busy(false);
}

void DiagnosticsReadViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    // Tracked so that the destructor waits for it too, but given no generation, unlike a read.
    m_token.track(startReportExport(this, warningParent, fileName,
                                    [repository = m_repository, report = m_report] { return report(repository); }));
}

void DiagnosticsReadViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
