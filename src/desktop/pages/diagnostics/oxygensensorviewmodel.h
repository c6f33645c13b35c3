#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "pages/diagnostics/oxygensensorlocationitemviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace obd {
struct OxygenSensorMonitorDataModel;
}

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

// Reads the oxygen-sensor locations of the current ECU and the test results
// (service 05) of each on the global thread pool, and saves their report.
// Every load and disconnect starts a new generation (LoadToken), so
// overlapping loads never both fill the page and nothing arrives after a
// disconnect; the destructor waits for the running tasks and exports.
class OxygenSensorViewModel : public QObject {
    Q_OBJECT
public:
    using Locations = std::vector<std::shared_ptr<OxygenSensorLocationItemViewModel>>;
    using Rows = std::vector<std::shared_ptr<OxygenSensorMonitorItemViewModel>>;
    // By location (its enum value); only locations with results.
    using Monitors = QMap<int, Rows>;

    explicit OxygenSensorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository);
    ~OxygenSensorViewModel() override;

    // GUI thread. busy(true), then (when connected) the locations and their
    // results: refresh true reads them on the pool from the car; refresh
    // false (another location chosen) answers with what the last read
    // found, without a request, when there is one.
    void load(bool refresh);
    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    static Locations buildLocationItemViewModels(const std::vector<obd::OxygenSensorLocation>& locations,
                                                 bool complete);
    static Rows
    buildMonitorItemViewModels(const std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>& tests);

signals:
    void busy(bool busy);
    void updated(const torvane::OxygenSensorViewModel::Locations& locations,
                 const torvane::OxygenSensorViewModel::Monitors& monitors);
    // No location had results and a read failed, which says nothing of the
    // ECU (after updated, before busy(false)).
    void failed();

private:
    void loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::DiagnosticsRepository> m_repository;
    LoadToken m_token;
    // What the last delivered read found (GUI thread); dropped by a new read
    // and by a disconnect.
    bool m_held = false;
    bool m_heldFailure = false;
    Locations m_heldLocations;
    Monitors m_heldMonitors;
};

} // namespace torvane
