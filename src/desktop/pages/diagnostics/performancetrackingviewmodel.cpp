/*
 * Reads the performance counters in one pool task and turns them into display items for the page.
 * load() opens a generation with beginLoad and passes it to startRead together with the task,
 * whose Result pairs a closure that emits updated with a failure flag.
 */
#include "pages/diagnostics/performancetrackingviewmodel.h"

#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"

namespace torvane {

PerformanceTrackingViewModel::PerformanceTrackingViewModel(Repository repository)
    : DiagnosticsReadViewModel(std::move(repository), &buildPerformanceTrackingReport)
{
}

void PerformanceTrackingViewModel::load(bool refresh)
{
    const auto generation = beginLoad();
    if (!generation)
        return;
    // The second argument goes unused: OxygenSensorViewModel checks it between locations, but here
    // there is only one read.
    startRead(*generation, [this, refresh](const Repository& repository, const auto&) {
        bool read = false;
        Items items = buildItemViewModels(repository->getPerformanceCounters(refresh, &read));
        // Counters that did arrive outweigh a read reported as failed: three items with read false
        // are no failure, none with read false are. It is worked out before the next line moves
        // the items away.
        const bool failure = !read && items.empty();
        return Result{[this, items = std::move(items)] { emit updated(items); }, failure};
    });
}

PerformanceTrackingViewModel::Items PerformanceTrackingViewModel::buildItemViewModels(const Counters& counters)
{
    Items items;
    items.reserve(counters.size());
    // Null entries are dropped and the others keep their order, so the result may be shorter than
    // the input.
    for (const auto& counter : counters) {
        if (counter)
            items.push_back(buildPerformanceTrackingItemViewModel(counter));
    }
    return items;
}

} // namespace torvane
