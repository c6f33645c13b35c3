#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace obd {
struct PerformanceCounterDataModel;
}

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

// Reads the in-use performance counters (service 09) of the current ECU on
// the global thread pool and saves their report. Every load and disconnect
// starts a new generation (LoadToken), so overlapping loads never both fill
// the page and nothing arrives after a disconnect; the destructor waits for
// the running tasks.
class PerformanceTrackingViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<PerformanceTrackingItemViewModel>>;
    using Counters = std::vector<std::shared_ptr<obd::PerformanceCounterDataModel>>;

    explicit PerformanceTrackingViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository);
    ~PerformanceTrackingViewModel() override;

    // GUI thread. busy(true), then (when connected) the counters on the pool.
    void load(bool refresh);
    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    static Items buildItemViewModels(const Counters& counters);

signals:
    void busy(bool busy);
    void updated(const torvane::PerformanceTrackingViewModel::Items& items);
    // Nothing was read because the read failed, which says nothing of the
    // ECU (after updated, before busy(false)).
    void failed();

private:
    void loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::DiagnosticsRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
