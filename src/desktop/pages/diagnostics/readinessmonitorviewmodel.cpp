#include "pages/diagnostics/readinessmonitorviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "obd/framework/readinessmonitordatamodel.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/reportexport.h"

namespace torvane {

namespace {

// A this-cycle status for a monitor the this-cycle list lacks.
constexpr int kNotApplicable = 3;

} // namespace

ReadinessMonitorViewModel::ReadinessMonitorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository)
    : m_repository(std::move(repository))
{
}

ReadinessMonitorViewModel::~ReadinessMonitorViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool ReadinessMonitorViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void ReadinessMonitorViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &ReadinessMonitorViewModel::loadTask, this,
                                    m_repository, refresh, generation));
}

void ReadinessMonitorViewModel::loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh,
                                         int generation)
{
    if (!m_token.isCurrent(generation))
        return;
    bool read = false;
    const Monitors sinceReset = repository->getReadinessMonitorsSinceReset(refresh, &read);
    const Monitors thisCycle = repository->getReadinessMonitorsThisCycle(refresh);
    // PID 01 always lists the monitors of the engine's kind: an empty list is
    // a read that failed, not an ECU without monitors.
    const bool failure = !read || sinceReset.empty();
    Items items = buildItemViewModels(sinceReset, thisCycle);
    m_token.deliver(this, generation, [this, items = std::move(items), failure] {
        emit updated(items);
        if (failure)
            emit failed();
        emit busy(false);
    });
}

ReadinessMonitorViewModel::Items ReadinessMonitorViewModel::buildItemViewModels(const Monitors& sinceReset,
                                                                                const Monitors& thisCycle)
{
    Items items;
    items.reserve(sinceReset.size());
    for (const auto& monitor : sinceReset) {
        if (!monitor)
            continue;
        int cycleStatus = kNotApplicable;
        for (const auto& cycle : thisCycle) {
            if (cycle && cycle->name == monitor->name) {
                cycleStatus = cycle->status;
                break;
            }
        }
        items.push_back(buildReadinessMonitorItemViewModel(monitor->name, monitor->status, cycleStatus));
    }
    return items;
}

void ReadinessMonitorViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(startReportExport(this, warningParent, fileName,
                                    [repository] { return buildReadinessMonitorReport(repository); }));
}

void ReadinessMonitorViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
