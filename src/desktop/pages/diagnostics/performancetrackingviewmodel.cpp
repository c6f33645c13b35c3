#include "pages/diagnostics/performancetrackingviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/reportexport.h"

namespace torvane {

PerformanceTrackingViewModel::PerformanceTrackingViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository)
    : m_repository(std::move(repository))
{
}

PerformanceTrackingViewModel::~PerformanceTrackingViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool PerformanceTrackingViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void PerformanceTrackingViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &PerformanceTrackingViewModel::loadTask, this,
                                    m_repository, refresh, generation));
}

void PerformanceTrackingViewModel::loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh,
                                            int generation)
{
    if (!m_token.isCurrent(generation))
        return;
    bool read = false;
    Items items = buildItemViewModels(repository->getPerformanceCounters(refresh, &read));
    const bool failure = !read && items.empty();
    m_token.deliver(this, generation, [this, items = std::move(items), failure] {
        emit updated(items);
        if (failure)
            emit failed();
        emit busy(false);
    });
}

PerformanceTrackingViewModel::Items PerformanceTrackingViewModel::buildItemViewModels(const Counters& counters)
{
    Items items;
    items.reserve(counters.size());
    for (const auto& counter : counters) {
        if (counter)
            items.push_back(buildPerformanceTrackingItemViewModel(counter));
    }
    return items;
}

void PerformanceTrackingViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(startReportExport(this, warningParent, fileName,
                                    [repository] { return buildPerformanceTrackingReport(repository); }));
}

void PerformanceTrackingViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
