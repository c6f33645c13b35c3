#pragma once

#include <QMap>

#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "pages/diagnostics/diagnosticsreadviewmodel.h"
#include "pages/diagnostics/oxygensensorlocationitemviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace obd {
struct OxygenSensorMonitorDataModel;
}

namespace torvane {

// Reads the oxygen-sensor locations of the current ECU and the test results
// (service 05) of each on the global thread pool, and saves their report.
class OxygenSensorViewModel : public DiagnosticsReadViewModel {
    Q_OBJECT
public:
    using Locations = std::vector<std::shared_ptr<OxygenSensorLocationItemViewModel>>;
    using Rows = std::vector<std::shared_ptr<OxygenSensorMonitorItemViewModel>>;
    // By location (its enum value); only locations with results.
    using Monitors = QMap<int, Rows>;

    explicit OxygenSensorViewModel(Repository repository);

    // GUI thread. busy(true), then (when connected) the locations and their
    // results: refresh true reads them on the pool from the car; refresh
    // false (another location chosen) answers with what the last read
    // found, without a request, when there is one. failed() when no location
    // had results and a read (of the locations or of a location's results)
    // failed; when some had, each location whose read failed says so
    // (readFailed).
    void load(bool refresh);
    // GUI thread. Also forgets what the last read found.
    void discardPending() override;

    static Locations buildLocationItemViewModels(const std::vector<obd::OxygenSensorLocation>& locations,
                                                 bool complete);
    static Rows
    buildMonitorItemViewModels(const std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>& tests);

signals:
    void updated(const torvane::OxygenSensorViewModel::Locations& locations,
                 const torvane::OxygenSensorViewModel::Monitors& monitors);

private:
    static Result readAll(OxygenSensorViewModel* self, const Repository& repository, bool refresh,
                          const std::function<bool()>& current);

    // What the last delivered read found (GUI thread); dropped by a new read
    // and by a disconnect.
    bool m_held = false;
    bool m_heldFailure = false;
    Locations m_heldLocations;
    Monitors m_heldMonitors;
};

} // namespace torvane
