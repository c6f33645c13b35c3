#pragma once

#include <memory>
#include <vector>

#include "pages/diagnostics/diagnosticsreadviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace obd {
struct DiagnosticMonitorDataModel;
}

namespace torvane {

// Reads the on-board monitor test results (service 06) of the current ECU on
// the global thread pool and saves their report.
class DiagnosticMonitorViewModel : public DiagnosticsReadViewModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<DiagnosticMonitorItemViewModel>>;
    using Monitors = std::vector<std::shared_ptr<obd::DiagnosticMonitorDataModel>>;

    explicit DiagnosticMonitorViewModel(Repository repository);

    // GUI thread. busy(true), then (when connected) the monitors on the pool;
    // failed() after them when the read of any monitor failed.
    void load(bool refresh);

    static Items buildItemViewModels(const Monitors& monitors);

signals:
    void updated(const torvane::DiagnosticMonitorViewModel::Items& items);
};

} // namespace torvane
