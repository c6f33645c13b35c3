#include "pages/diagnostics/diagnosticmonitorviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/reportexport.h"

namespace torvane {

DiagnosticMonitorViewModel::DiagnosticMonitorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository)
    : m_repository(std::move(repository))
{
}

DiagnosticMonitorViewModel::~DiagnosticMonitorViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool DiagnosticMonitorViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void DiagnosticMonitorViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &DiagnosticMonitorViewModel::loadTask, this,
                                    m_repository, refresh, generation));
}

void DiagnosticMonitorViewModel::loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh,
                                          int generation)
{
    if (!m_token.isCurrent(generation))
        return;
    bool read = false;
    Items items = buildItemViewModels(repository->getDiagnosticMonitors(refresh, &read));
    const bool failure = !read && items.empty();
    m_token.deliver(this, generation, [this, items = std::move(items), failure] {
        emit updated(items);
        if (failure)
            emit failed();
        emit busy(false);
    });
}

DiagnosticMonitorViewModel::Items DiagnosticMonitorViewModel::buildItemViewModels(const Monitors& monitors)
{
    Items items;
    items.reserve(monitors.size());
    for (const auto& monitor : monitors) {
        if (monitor)
            items.push_back(buildDiagnosticMonitorItemViewModel(monitor));
    }
    return items;
}

void DiagnosticMonitorViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(startReportExport(this, warningParent, fileName,
                                    [repository] { return buildDiagnosticMonitorReport(repository); }));
}

void DiagnosticMonitorViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
