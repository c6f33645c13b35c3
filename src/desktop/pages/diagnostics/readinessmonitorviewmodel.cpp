#include "pages/diagnostics/readinessmonitorviewmodel.h"

#include "obd/framework/readinessmonitordatamodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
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
        bool cycleRead = false;
        const Monitors thisCycle = repository->getReadinessMonitorsThisCycle(refresh, &cycleRead);
        // PID 01 always lists the monitors of the engine's kind: an empty list
        // is a read that failed, not an ECU without monitors. A failed read of
        // this cycle alone leaves the rows, each saying so in its cell.
        const bool failure = !read || sinceReset.empty();
        Items items = buildItemViewModels(sinceReset, thisCycle, !cycleRead);
        return Result{[this, items = std::move(items)] { emit updated(items); }, failure};
    });
}

ReadinessMonitorViewModel::Items ReadinessMonitorViewModel::buildItemViewModels(const Monitors& sinceReset,
                                                                                const Monitors& thisCycle,
                                                                                bool thisCycleFailed)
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
        auto item = buildReadinessMonitorItemViewModel(monitor->name, monitor->status, cycleStatus);
        // Not "NA": nothing is known of this cycle. A monitor the ECU does
        // not support has no status in any cycle.
        if (thisCycleFailed && item->supported) {
            item->thisCycleStatus = torvane::tr(TXT_Request_timeout_or_failure);
            item->thisCycleIcon.clear();
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace torvane
