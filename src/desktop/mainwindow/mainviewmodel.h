#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "mainwindow/mainviewitemviewmodel.h"
#include "obd/services/iconnectionmanager.h"
#include "services/account/livedata.h"
#include "services/account/usermodel.h"

namespace obd {
class IConnectionService;
}

namespace torvane {

class AuthController;
class ConnectivityManager;
class UserRepository;

// The state behind the main window: turns the connectivity manager's signals
// into a busy flag and a status triple, reports changes of the signed-in user
// and runs log-out and account removal. Made with std::make_shared; lives on
// the GUI thread.
class MainViewModel : public QObject,
                      public vantrel::Observer<LiveDataObserver<UserModel>>,
                      public std::enable_shared_from_this<MainViewModel> {
    Q_OBJECT
public:
    struct LogoutAction {
        virtual ~LogoutAction() = default;
    };
    struct LogoutSuccess : LogoutAction {};
    struct LogoutFailure : LogoutAction {
        QString message;
    };
    struct RemoveAction {
        virtual ~RemoveAction() = default;
    };
    struct RemoveSuccess : RemoveAction {};
    struct RemoveFailure : RemoveAction {
        QString message;
    };

    MainViewModel(std::shared_ptr<ConnectivityManager> connectivityManager,
                  std::shared_ptr<obd::IConnectionService> connectionService);
    ~MainViewModel() override;

    // Whether the connection is up, as the connectivity manager last reported
    // it (the library's flag can still read true after a lost link has been
    // reported).
    bool isConnected() const;
    bool isConfigured() const;
    bool isSignedIn() const;
    void logout();
    void removeAccount();

    void onChanged(const std::shared_ptr<UserModel>& user) override;

signals:
    void busy(bool busy);
    void connectionUpdated(torvane::MainViewItemViewModel model);
    // What went wrong with the connection, for the status bar: the adapter
    // stopped answering, the car behind it gives no values, or the link was
    // lost; empty once that is over (they answer again, or a new connection
    // begins).
    void connectionProblem(QString text);
    void userDetailsChanged();
    void logoutActionChanged(std::shared_ptr<torvane::MainViewModel::LogoutAction> action);
    void removeActionChanged(std::shared_ptr<torvane::MainViewModel::RemoveAction> action);

private slots:
    void onConnectionPhaseChanged(obd::ConnectionPhase phase);

private:
    // The problem for what the adapter and the car behind it do now.
    void showAnswering(bool adapter, bool vehicle);

    std::shared_ptr<ConnectivityManager> m_connectivityManager;
    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<AuthController> m_authController;
    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<LiveData<UserModel>> m_user;
};

} // namespace torvane
