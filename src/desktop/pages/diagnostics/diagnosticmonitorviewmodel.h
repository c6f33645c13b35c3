#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace obd {
struct DiagnosticMonitorDataModel;
}

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

// Reads the on-board monitor test results (service 06) of the current ECU on
// the global thread pool and saves their report. Every load and disconnect
// starts a new generation (LoadToken), so overlapping loads never both fill
// the page and nothing arrives after a disconnect; the destructor waits for
// the running tasks.
class DiagnosticMonitorViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<DiagnosticMonitorItemViewModel>>;
    using Monitors = std::vector<std::shared_ptr<obd::DiagnosticMonitorDataModel>>;

    explicit DiagnosticMonitorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository);
    ~DiagnosticMonitorViewModel() override;

    // GUI thread. busy(true), then (when connected) the monitors on the pool.
    void load(bool refresh);
    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    static Items buildItemViewModels(const Monitors& monitors);

signals:
    void busy(bool busy);
    void updated(const torvane::DiagnosticMonitorViewModel::Items& items);
    // Nothing was read because the read failed, which says nothing of the
    // ECU (after updated, before busy(false)).
    void failed();

private:
    void loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::DiagnosticsRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
