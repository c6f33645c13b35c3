#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "obd/services/iconnectionmanager.h"
#include "pages/connection/connectionstatusitemviewmodel.h"
#include "transport/connectionfailure.h"

class QTimer;

namespace obd {
class IConnectionService;
class IObdTorvane;
} // namespace obd

namespace torvane {

class ConnectivityManager;
class IConnectionOptions;

// Runs one connection attempt for the connection status dialog and turns it
// into view states: a progress value that creeps forward every 300 ms and
// jumps at each connection phase, a timed line for each step reached, the
// lines that explain a failure, and a final state saying whether the vehicle
// is connected. Lives on the GUI thread; the attempt runs as one task on the
// global thread pool, and closing the dialog does not stop it (only cancel
// does).
class ConnectionStatusViewModel : public QObject {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    // An attempt has started.
    struct Connecting : ViewState {};
    // The progress value at the moment of emission and a new line, or none.
    struct Updated : ViewState {
        Updated(int progress, std::shared_ptr<ConnectionStatusItemViewModel> item)
            : progress(progress)
            , item(std::move(item))
        {
        }
        const int progress;
        const std::shared_ptr<ConnectionStatusItemViewModel> item;
    };
    // The attempt has ended; connected: the vehicle is connected; failed:
    // it did not connect for a reason other than the user's cancel.
    struct Idle : ViewState {
        explicit Idle(bool connected, bool failed = false)
            : connected(connected)
            , failed(failed)
        {
        }
        const bool connected;
        const bool failed;
    };

    using ConnectTask = std::function<std::shared_ptr<ConnectionFailure>(const std::shared_ptr<ConnectivityManager>&)>;

    ConnectionStatusViewModel(const std::shared_ptr<obd::IObdTorvane>& obd,
                              std::shared_ptr<ConnectivityManager> connectivityManager,
                              std::shared_ptr<IConnectionOptions> connectionOptions, QObject* parent);
    ~ConnectionStatusViewModel() override;

    // Starts the attempt; called once.
    void connect();
    // Closes the connection, or cancels the attempt, on the global thread
    // pool; returns at once.
    void cancel();

    // Test seam: what connect runs on the pool (connectTask by default).
    void setConnectTask(ConnectTask task) { m_connectTask = std::move(task); }

signals:
    void stateChanged(std::shared_ptr<ConnectionStatusViewModel::ViewState> state);

private:
    void onTick();
    void onPhaseChanged(obd::ConnectionPhase phase);
    void onPollTimer();
    void handleFailure(const std::shared_ptr<ConnectionFailure>& failure);
    void handleConditionFailure(const ConditionFailure& failure);
    void handleBusFailure(const BusConnectionFailure& failure);
    void handleBridgeFailure(const BridgeConnectionFailure& failure);
    void emitLine(const QString& text, bool failure = false);
    void emitIdle(bool connected, bool failed = false);
    void raiseProgress(int floor);
    QString targetText() const;

    std::shared_ptr<ConnectivityManager> m_connectivityManager;
    std::shared_ptr<IConnectionOptions> m_connectionOptions;
    std::shared_ptr<obd::IConnectionService> m_connectionService;
    QTimer* m_progressTimer;
    int m_progress = 0;
    QTimer* m_pollTimer;
    ConnectTask m_connectTask;
};

} // namespace torvane
