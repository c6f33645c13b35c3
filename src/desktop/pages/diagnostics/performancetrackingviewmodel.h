#pragma once

#include <memory>
#include <vector>

#include "pages/diagnostics/diagnosticsreadviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace obd {
struct PerformanceCounterDataModel;
}

namespace torvane {

// Reads the in-use performance counters (service 09) of the current ECU on
// the global thread pool and saves their report.
class PerformanceTrackingViewModel : public DiagnosticsReadViewModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<PerformanceTrackingItemViewModel>>;
    using Counters = std::vector<std::shared_ptr<obd::PerformanceCounterDataModel>>;

    explicit PerformanceTrackingViewModel(Repository repository);

    // GUI thread. busy(true), then (when connected) the counters on the pool.
    void load(bool refresh);

    static Items buildItemViewModels(const Counters& counters);

signals:
    void updated(const torvane::PerformanceTrackingViewModel::Items& items);
};

} // namespace torvane
