#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace obd {
struct ReadinessMonitorDataModel;
}

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

// Reads the readiness monitors of the current ECU, since the codes were
// cleared and in this drive cycle, on the global thread pool, and saves their
// report. Every load and disconnect starts a new generation (LoadToken), so
// overlapping loads never both fill the page and nothing arrives after a
// disconnect; the destructor waits for the running tasks.
class ReadinessMonitorViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<ReadinessMonitorItemViewModel>>;
    using Monitors = std::vector<std::shared_ptr<obd::ReadinessMonitorDataModel>>;

    explicit ReadinessMonitorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository);
    ~ReadinessMonitorViewModel() override;

    // GUI thread. busy(true), then (when connected) both lists on the pool.
    void load(bool refresh);
    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    // One item per since-reset monitor, in its order, with the status of the
    // first this-cycle monitor of exactly the same name ("NA" without one).
    static Items buildItemViewModels(const Monitors& sinceReset, const Monitors& thisCycle);

signals:
    void busy(bool busy);
    void updated(const torvane::ReadinessMonitorViewModel::Items& items);
    // The since-reset list could not be read (after updated, before busy(false)).
    void failed();

private:
    void loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::DiagnosticsRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
