#include "pages/diagnostics/readinessmonitorviewmodel.h"

#include "obd/framework/readinessmonitordatamodel.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"

namespace torvane {

namespace {

// A this-cycle status for a monitor the this-cycle list lacks.
constexpr int kNotApplicable = 3;

} // namespace

ReadinessMonitorViewModel::ReadinessMonitorViewModel(Repository repository)
    : DiagnosticsReadViewModel(std::move(repository), &buildReadinessMonitorReport)
{
}

void ReadinessMonitorViewModel::load(bool refresh)
{
    const auto generation = beginLoad();
    if (!generation)
        return;
    startRead(*generation, [this, refresh](const Repository& repository, const auto&) {
        bool read = false;
        const Monitors sinceReset = repository->getReadinessMonitorsSinceReset(refresh, &read);
        const Monitors thisCycle = repository->getReadinessMonitorsThisCycle(refresh);
        // PID 01 always lists the monitors of the engine's kind: an empty list
        // is a read that failed, not an ECU without monitors.
        const bool failure = !read || sinceReset.empty();
        Items items = buildItemViewModels(sinceReset, thisCycle);
        return Result{[this, items = std::move(items)] { emit updated(items); }, failure};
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

} // namespace torvane
