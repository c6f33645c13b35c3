#pragma once

#include <memory>
#include <vector>

#include "pages/diagnostics/diagnosticsreadviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace obd {
struct ReadinessMonitorDataModel;
}

namespace torvane {

// Reads the readiness monitors of the current ECU, since the codes were
// cleared and in this drive cycle, on the global thread pool, and saves their
// report.
class ReadinessMonitorViewModel : public DiagnosticsReadViewModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<ReadinessMonitorItemViewModel>>;
    using Monitors = std::vector<std::shared_ptr<obd::ReadinessMonitorDataModel>>;

    explicit ReadinessMonitorViewModel(Repository repository);

    // GUI thread. busy(true), then (when connected) both lists on the pool;
    // failed() when the since-reset list could not be read (no rows); a
    // this-cycle list that could not be read is said in the rows' cells.
    void load(bool refresh);

    // One item per since-reset monitor, in its order, with the status of the
    // first this-cycle monitor of exactly the same name ("NA" without one);
    // when the this-cycle list could not be read, "Request timeout or
    // failure" in its place for every monitor the ECU supports.
    static Items buildItemViewModels(const Monitors& sinceReset, const Monitors& thisCycle,
                                     bool thisCycleFailed = false);

signals:
    void updated(const torvane::ReadinessMonitorViewModel::Items& items);
};

} // namespace torvane
