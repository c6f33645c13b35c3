/*
 * Merges two sources into one stream of view states: the phases the connectivity manager signals
 * and the result of the pool task that connect() starts. Success is reported by the
 * vehicle-connected phase, failure and cancel by the object the task returns, where null means
 * there is nothing to explain. Both work on the shared m_progress, which the progress timer counts
 * up and the phases lift to a floor. A second timer polls platform events while the manager needs
 * it.
 */
#include "pages/connection/connectionstatusviewmodel.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "common/tracelogger.h"
#include "obd/link/idevice.h"
#include "obd/services/iconnectionservice.h"
#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/iconnectionoptions.h"
#include "tvn/obdservices.h"

namespace torvane {

namespace {

vantrel::NullDebugStream debug;

// All three are milliseconds. With one step per 300 ms tick, the bar needs 15 ticks, or 4.5 s, to
// creep from 0 to the first floor of 15 by itself.
constexpr int kProgressInterval = 300;
constexpr int kFirstPoll = 50;
constexpr int kNextPoll = 5;

} // namespace

ConnectionStatusViewModel::ConnectionStatusViewModel(const std::shared_ptr<obd::IObdTorvane>& obd,
                                                     std::shared_ptr<ConnectivityManager> connectivityManager,
                                                     std::shared_ptr<IConnectionOptions> connectionOptions,
                                                     QObject* parent)
    : QObject(parent)
    , m_connectivityManager(std::move(connectivityManager))
    , m_connectionOptions(std::move(connectionOptions))
    , m_connectionService(tvn::GetConnectionService(obd))
    , m_progressTimer(new QTimer(this))
    , m_pollTimer(new QTimer(this))
    , m_connectTask(&connectTask)
{
    QObject::connect(m_progressTimer, &QTimer::timeout, this, &ConnectionStatusViewModel::onTick);
    QObject::connect(m_connectivityManager.get(), &ConnectivityManager::connectionPhaseChanged, this,
                     &ConnectionStatusViewModel::onPhaseChanged);
    QObject::connect(m_pollTimer, &QTimer::timeout, this, &ConnectionStatusViewModel::onPollTimer);
    // Single shot because onPollTimer starts it again after its work: the pause runs from the end
    // of one poll to the start of the next, so slow polls do not pile up.
    m_pollTimer->setSingleShot(true);
}

ConnectionStatusViewModel::~ConnectionStatusViewModel()
{
    m_pollTimer->stop();
    m_progressTimer->stop();
    // These resets drop only this object's shares. A task still running on the pool keeps the
    // manager alive through its own copy.
    m_connectionService.reset();
    m_connectionOptions.reset();
    m_connectivityManager.reset();
}

void ConnectionStatusViewModel::connect()
{
    // Goes out before the timer and the task start, so it comes ahead of the states this attempt
    // produces.
    emit stateChanged(std::make_shared<Connecting>());
    m_progressTimer->start(kProgressInterval);

    auto* watcher = new QFutureWatcher<std::shared_ptr<ConnectionFailure>>(this);
    QPointer<ConnectionStatusViewModel> self(this);
    QPointer<QFutureWatcher<std::shared_ptr<ConnectionFailure>>> guardedWatcher(watcher);
    // Connected before setFuture, so the end of a very short task is not missed. With this object
    // as context the handler runs on its thread, not on the pool, and may touch members and emit
    // states directly.
    QObject::connect(watcher, &QFutureWatcherBase::finished, this, [self, guardedWatcher] {
        if (!self || !guardedWatcher)
            return;
        // The creeping ends with the task, whatever its outcome. On a null result nothing more is
        // emitted here, since the phase handler reports the success.
        self->m_progressTimer->stop();
        std::shared_ptr<ConnectionFailure> failure = guardedWatcher->result();
        if (failure) {
            debug << "Connection failed";
            self->handleFailure(failure);
        }
        // Deleted later, not at once, because this handler runs inside the watcher's own signal.
        guardedWatcher->deleteLater();
    });
    // The task holds copies: it runs on after this view model is gone.
    ConnectTask task = m_connectTask;
    std::shared_ptr<ConnectivityManager> manager = m_connectivityManager;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [task, manager] { return task(manager); }));
}

void ConnectionStatusViewModel::cancel()
{
    // Neither the timers nor the view states are touched here. The dialog learns of the cancel
    // when the task from connect() returns a CanceledConnectionFailure, which handleFailure turns
    // into the closing line and Idle.
    std::shared_ptr<ConnectivityManager> manager = m_connectivityManager;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &disconnectTask, manager);
}

void ConnectionStatusViewModel::onTick()
{
    ++m_progress;
    // The null item marks a state that moves the bar and adds no row.
    emit stateChanged(std::make_shared<Updated>(m_progress, nullptr));
}

void ConnectionStatusViewModel::raiseProgress(int floor)
{
    // Lifts but does not lower, so a slow attempt does not make the bar jump back: with a floor of
    // 15, a value of 9 becomes 15 and a value of 20 stays 20.
    if (m_progress < floor)
        m_progress = floor;
}

void ConnectionStatusViewModel::emitLine(const QString& text, bool failure)
{
    // The time shown is that of this call. The line also carries the current progress, which is
    // why the phases call raiseProgress before emitLine.
    auto item = std::make_shared<ConnectionStatusItemViewModel>(QTime::currentTime(), text, failure);
    emit stateChanged(std::make_shared<Updated>(m_progress, std::move(item)));
}

void ConnectionStatusViewModel::emitIdle(bool connected, bool failed)
{
    emit stateChanged(std::make_shared<Idle>(connected, failed));
}

QString ConnectionStatusViewModel::targetText() const
{
    // A device's name with its address or port after it in parentheses;
    // the address or port alone when it has no name (set by hand).
    const auto named = [](const std::string& name, const std::string& where) {
        if (name.empty())
            return QString::fromStdString(where);
        return QString::fromStdString(name) + QStringLiteral(" (") + QString::fromStdString(where) + QLatin1Char(')');
    };
    switch (m_connectionOptions->bus()) {
    case obd::CONNECTION_METHOD_BLUETOOTH: {
        auto device = m_connectionOptions->bluetoothDevice();
        return named(device->name(), device->address());
    }
    case obd::CONNECTION_METHOD_SERIAL_PORT: {
        auto device = m_connectionOptions->serialDevice();
        return named(device->description(), device->device());
    }
    case obd::CONNECTION_METHOD_WIFI: {
        auto device = m_connectionOptions->tcpDevice();
        return QString::fromStdString(device->address()) + QLatin1Char(':') + QString::number(device->port());
    }
    // For another bus the text is empty, and the "connected to" line names no target.
    default:
        return {};
    }
}

// Maps each phase to a progress floor and its lines. Example: 40 ticks (12 s) after the transport
// began to open, the adapter phase leaves the value at 40, as its floor is 25; the vehicle phase
// then lifts it to 95.
void ConnectionStatusViewModel::onPhaseChanged(obd::ConnectionPhase phase)
{
    debug << "New phase at " << m_progress;
    switch (phase) {
    case obd::CONNECTION_PHASE_CLOSED:
        // Ends the polling only. How the attempt ended is told by the task's result, so no Idle is
        // emitted here.
        m_pollTimer->stop();
        break;
    case obd::CONNECTION_PHASE_OPENING_TRANSPORT:
        if (m_connectivityManager->needsEventPolling())
            m_pollTimer->start(kFirstPoll);
        // The timer has been ticking since connect(), so the steps counted before the transport
        // began to open are dropped.
        m_progress = 0;
        emitLine(torvane::tr(TXT_Initializing_connection));
        break;
    case obd::CONNECTION_PHASE_CONNECTING_BRIDGE:
        raiseProgress(15);
        emitLine(torvane::tr(TXT_Connected_to_1).arg(targetText()));
        break;
    case obd::CONNECTION_PHASE_ADAPTER_INITIALIZED: {
        raiseProgress(25);
        // The library may have closed the connection before this queued
        // report arrived: then there is no adapter to name.
        std::shared_ptr<obd::IDevice> device = m_connectionService->device();
        if (device) {
            emitLine(torvane::tr(TXT_Detected_1_interface).arg(QString::fromStdString(device->device())));
            emitLine(torvane::tr(TXT_Detected_1_scantool).arg(QString::fromStdString(device->description())));
        }
        break;
    }
    case obd::CONNECTION_PHASE_VEHICLE_CONNECTED:
        raiseProgress(95);
        emitLine(torvane::tr(TXT_Connected_to_ECU));
        emitIdle(true);
        break;
    default:
        break;
    }
}

void ConnectionStatusViewModel::onPollTimer()
{
    pollPlatformEvents();
    m_pollTimer->start(kNextPoll);
}

// Picks the explanation by the failure's dynamic type; the first cast that fits wins. The lines go
// out before Idle, so the reason is already listed when the dialog learns that the attempt is
// over.
void ConnectionStatusViewModel::handleFailure(const std::shared_ptr<ConnectionFailure>& failure)
{
    const ConnectionFailure* raw = failure.get();
    if (const auto* condition = dynamic_cast<const ConditionFailure*>(raw)) {
        handleConditionFailure(*condition);
    } else if (const auto* bus = dynamic_cast<const BusConnectionFailure*>(raw)) {
        handleBusFailure(*bus);
    } else if (const auto* bridge = dynamic_cast<const BridgeConnectionFailure*>(raw)) {
        handleBridgeFailure(*bridge);
    } else if (dynamic_cast<const LostConnectionFailure*>(raw)) {
        emitLine(QStringLiteral("Connection lost"), true);
    } else if (dynamic_cast<const CanceledConnectionFailure*>(raw)) {
        // The user's own cancel is no failure.
        emitLine(torvane::tr(TXT_Disconnected));
        emitIdle(false);
        return;
    } else {
        LOG_FATAL << "Unknown connection failure";
    }
    emitIdle(false, true);
}

void ConnectionStatusViewModel::handleConditionFailure(const ConditionFailure&)
{
    // A connection is held already, or no bus could be built from the
    // settings: the user still learns that the attempt failed and where to
    // look.
    LOG_FATAL << "NOT implemented";
    emitLine(torvane::tr(TXT_Failed_to_connect), true);
    emitLine(torvane::tr(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle));
}

void ConnectionStatusViewModel::handleBusFailure(const BusConnectionFailure& failure)
{
    // Only this first line is marked as a failure, with the bus's own text in parentheses; the
    // advice after it is an ordinary line.
    emitLine(torvane::tr(TXT_Failed_to_connect) + QStringLiteral(" (") + QString::fromStdString(failure.text) +
                 QLatin1Char(')'),
             true);
    emitLine(torvane::tr(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle));
}

void ConnectionStatusViewModel::handleBridgeFailure(const BridgeConnectionFailure& failure)
{
    // Reason 0 is a failure at the adapter, 1 at the ECU. Another value adds no line, but
    // handleFailure still emits the failed Idle.
    switch (failure.reason) {
    case 0:
        emitLine(torvane::tr(TXT_Failed_to_initialize_the_adapter), true);
        emitLine(torvane::tr(TXT_Check_the_adapter_compatibility));
        break;
    case 1:
        emitLine(torvane::tr(TXT_Failed_to_connect_to_the_ECU), true);
        emitLine(torvane::tr(TXT_Turn_the_ignition_to_the_ON_position_and_try_again));
        break;
    default:
        break;
    }
}

} // namespace torvane
