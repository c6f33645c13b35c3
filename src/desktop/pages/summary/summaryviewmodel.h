#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/eventproducer.h"
#include "pages/summary/summarydtcitemviewmodel.h"
#include "pages/summary/summarymonitoritemviewmodel.h"
#include "pages/summary/summaryvehicleitemviewmodel.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/util/loadtoken.h"

namespace obd {
struct DtcDataModel;
struct ReadinessMonitorDataModel;
} // namespace obd

namespace tvn {
class DiagnosticsRepository;
class TroubleCodeRepository;
} // namespace tvn

namespace torvane {

// The summary page's data: the current vehicle profile, read on the GUI
// thread, and the counts of the three cards, read on the global thread pool.
//
// Every load is one generation of the load token: the pool's results reach
// the page queued, on the GUI thread, and only while their load is still the
// newest one, so an overlapping load or a disconnect (invalidate) drops them.
// A read that failed is reported with failed(card), never as zero counts.
class SummaryViewModel : public QObject, public vantrel::IEventListener<VehicleManagerEvent> {
    Q_OBJECT
public:
    using Codes = std::vector<std::shared_ptr<obd::DtcDataModel>>;
    using Monitors = std::vector<std::shared_ptr<obd::ReadinessMonitorDataModel>>;

    // The cards failed(card) names.
    static constexpr int kTroubleCodeCard = 0;
    static constexpr int kMonitorCard = 1;
    static constexpr int kFreezeFrameCard = 2;

    SummaryViewModel(std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository,
                     std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository,
                     IVehicleManager* vehicleManager);
    ~SummaryViewModel() override;

    // GUI thread. busy(true); while connected the vehicle at once and the
    // counts from the pool, else busy(false) at once.
    void load(bool refresh);
    // GUI thread: results of the loads still running are dropped.
    void invalidate();
    bool isConnected() const;
    // GUI thread: vehicleUpdated with the current profile.
    void loadVehicle();

    // Runs inside the vehicle manager's notify (GUI thread, its lock held).
    void onEvent(const VehicleManagerEvent& event) override;

    // Distinct code texts of the list.
    static uint32_t countDistinctCodes(const Codes& codes);
    // Complete (status 0) and incomplete (status 1) monitors.
    static SummaryMonitorItemViewModel countMonitors(const Monitors& monitors);
    // Empty for 0 (never connected), else the default locale's short date and time.
    static QString lastConnectedText(unsigned seconds);

signals:
    void busy(bool busy);
    void troubleCodesUpdated(torvane::SummaryDtcItemViewModel model);
    void monitorsUpdated(torvane::SummaryMonitorItemViewModel model);
    void freezeFrameUpdated(bool active);
    void vehicleUpdated(torvane::SummaryVehicleItemViewModel model);
    // The card's read failed: 0 trouble codes, 1 readiness monitors, 2 freeze frame.
    void failed(int card);

private:
    // Pool thread.
    void loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& troubleCodeRepository,
                  const std::shared_ptr<tvn::DiagnosticsRepository>& diagnosticsRepository, bool refresh,
                  int generation);

    std::shared_ptr<tvn::TroubleCodeRepository> m_troubleCodeRepository;
    std::shared_ptr<tvn::DiagnosticsRepository> m_diagnosticsRepository;
    IVehicleManager* m_vehicleManager;
    // Generations and the futures of the running loads.
    LoadToken m_token;
};

} // namespace torvane
