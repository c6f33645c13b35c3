/*
 * Fills the summary page by signals: the vehicle is read directly on the caller's thread, the
 * counts by a pool task. A load takes a new generation, emits the vehicle and hands the slower
 * reads to loadTask, which fetches trouble codes, monitors and freeze frame in turn and posts each
 * result as soon as it has it. Between reads the task checks its generation and gives up once it
 * is outdated. Vehicle manager events take a shorter path that refreshes just the vehicle and
 * leaves a running load alone.
 */
#include "pages/summary/summaryviewmodel.h"

#include <QDateTime>
#include <QLocale>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <set>
#include <string>

#include "obd/framework/cdatetime.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "services/constants.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/troublecoderepository.h"

namespace torvane {

SummaryViewModel::SummaryViewModel(std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository,
                                   std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository,
                                   IVehicleManager* vehicleManager)
    : m_troubleCodeRepository(std::move(troubleCodeRepository))
    , m_diagnosticsRepository(std::move(diagnosticsRepository))
    , m_vehicleManager(vehicleManager)
{
    qRegisterMetaType<SummaryDtcItemViewModel>("SummaryDtcItemViewModel");
    qRegisterMetaType<SummaryMonitorItemViewModel>("SummaryMonitorItemViewModel");
    qRegisterMetaType<SummaryVehicleItemViewModel>("SummaryVehicleItemViewModel");
    if (m_vehicleManager)
        m_vehicleManager->addListener(this);
}

SummaryViewModel::~SummaryViewModel()
{
    // Unsubscribing comes first, so that no event calls into an object being torn down.
    if (m_vehicleManager)
        m_vehicleManager->removeListener(this);
    // Outdating the generation lets a running loadTask return at its next check instead of making
    // its remaining reads. The wait is still needed, because the task uses this object and its
    // token until it returns.
    m_token.invalidate();
    m_token.waitForAll();
}

bool SummaryViewModel::isConnected() const
{
    // A missing repository counts as not connected, which is why loadTask can use both pointers
    // without testing them.
    return m_troubleCodeRepository && m_diagnosticsRepository && m_troubleCodeRepository->isConnected();
}

void SummaryViewModel::load(bool refresh)
{
    // Taken before the connection check, so that a load without a connection also outdates the one
    // before it.
    const int generation = m_token.next();
    Q_EMIT busy(true);
    if (!isConnected()) {
        Q_EMIT busy(false);
        return;
    }
    loadVehicle();
    // The task holds its own shared pointers to the repositories. Tracking the future is what lets
    // the destructor wait for it.
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &SummaryViewModel::loadTask, this,
                                    m_troubleCodeRepository, m_diagnosticsRepository, refresh, generation));
}

void SummaryViewModel::invalidate()
{
    // The closing busy(false) of a dropped load is dropped too, so the caller has to end its busy
    // display itself.
    m_token.invalidate();
}

void SummaryViewModel::loadVehicle()
{
    if (!m_vehicleManager)
        return;
    // No profile for this car (none made when asked): the car as the
    // connection knows it, with its VIN.
    std::string id = m_vehicleManager->currentVehicleId();
    if (id.empty())
        id = kNewVehicle;
    const std::shared_ptr<VehicleDescriptor> vehicle = m_vehicleManager->getVehicle(id);
    // No signal is sent here, so a listener keeps the vehicle it last received.
    if (!vehicle)
        return;
    SummaryVehicleItemViewModel model;
    model.avatar = QString::fromStdString(vehicle->avatar());
    model.name = QString::fromStdString(vehicle->name());
    model.licensePlate = QString::fromStdString(vehicle->licensePlate());
    model.vin = QString::fromStdString(vehicle->vin());
    model.standard = QString::fromStdString(m_vehicleManager->standardDescription());
    model.lastConnected = lastConnectedText(vehicle->lastConnected().toSeconds());
    Q_EMIT vehicleUpdated(model);
}

void SummaryViewModel::onEvent(const VehicleManagerEvent& event)
{
    // An unknown car is still this connection's car: its VIN is known now.
    if ((event == VehicleChanged || event == VehicleUnknown) && isConnected())
        loadVehicle();
}

uint32_t SummaryViewModel::countDistinctCodes(const Codes& codes)
{
    // The set merges repeated texts and null entries are skipped: P0301, P0301 and P0420 count as
    // 2. Confirmed and pending lists are counted apart, so a code in both adds to both numbers.
    std::set<std::string> texts;
    for (const auto& code : codes) {
        if (code)
            texts.insert(code->code);
    }
    return static_cast<uint32_t>(texts.size());
}

SummaryMonitorItemViewModel SummaryViewModel::countMonitors(const Monitors& monitors)
{
    SummaryMonitorItemViewModel model;
    for (const auto& monitor : monitors) {
        if (!monitor)
            continue;
        // Other statuses go into neither count, so the two may add up to less than the list: 0, 0,
        // 1 and 2 add 2 to complete and 1 to incomplete.
        if (monitor->status == 0)
            ++model.complete;
        else if (monitor->status == 1)
            ++model.incomplete;
    }
    return model;
}

QString SummaryViewModel::lastConnectedText(unsigned seconds)
{
    // Without this a vehicle that was never connected would show a date in 1970.
    if (seconds == 0)
        return {};
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

void SummaryViewModel::loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& troubleCodeRepository,
                                const std::shared_ptr<tvn::DiagnosticsRepository>& diagnosticsRepository, bool refresh,
                                int generation)
{
    // A newer load or a disconnect makes the rest of this one pointless.
    const auto superseded = [this, generation] { return !m_token.isCurrent(generation); };

    // The flags tell a failed read from an empty list. They start false, so a read that leaves its
    // flag untouched counts as failed.
    bool confirmedOk = false;
    bool pendingOk = false;
    const Codes confirmed = troubleCodeRepository->getConfirmedCodes(refresh, &confirmedOk);
    const Codes pending = troubleCodeRepository->getPendingCodes(refresh, &pendingOk);
    // One failed list fails the whole card, even when the other was read.
    if (confirmedOk && pendingOk) {
        SummaryDtcItemViewModel codes;
        codes.confirmed = countDistinctCodes(confirmed);
        codes.pending = countDistinctCodes(pending);
        // The lambda captures the counts by value, as it runs after this scope has ended.
        m_token.deliver(this, generation, [this, codes] { Q_EMIT troubleCodesUpdated(codes); });
    } else {
        m_token.deliver(this, generation, [this] { Q_EMIT failed(kTroubleCodeCard); });
    }
    if (superseded())
        return;

    bool monitorsOk = false;
    const Monitors monitors = diagnosticsRepository->getReadinessMonitorsSinceReset(refresh, &monitorsOk);
    if (monitorsOk) {
        const SummaryMonitorItemViewModel counts = countMonitors(monitors);
        m_token.deliver(this, generation, [this, counts] { Q_EMIT monitorsUpdated(counts); });
    } else {
        m_token.deliver(this, generation, [this] { Q_EMIT failed(kMonitorCard); });
    }
    if (superseded())
        return;

    // An ECU that holds no frame and answers nothing for it still counts as
    // read (the library asks whether it answers at all); a failed read is
    // no proof that no frame is stored.
    bool frameOk = false;
    const std::shared_ptr<obd::DtcDataModel> frame =
        troubleCodeRepository->getFreezeFrameTroubleCode(0, refresh, &frameOk);
    if (frameOk) {
        // A frame without a code text counts as none stored, just like a null one.
        const bool active = frame && !frame->code.empty();
        m_token.deliver(this, generation, [this, active] { Q_EMIT freezeFrameUpdated(active); });
    } else {
        m_token.deliver(this, generation, [this] { Q_EMIT failed(kFreezeFrameCard); });
    }
    // Posted last and also after failed reads, so a load that stays current ends its busy state.
    m_token.deliver(this, generation, [this] { Q_EMIT busy(false); });
}

} // namespace torvane
