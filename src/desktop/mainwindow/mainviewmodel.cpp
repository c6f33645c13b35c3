/*
 * Relays connection and account events to the main window as signals. Connection phases become a
 * busy flag or a coloured status, and the flag falls again when the manager reports connected or
 * disconnected. Reports on who answers go through showAnswering, which sets or clears the problem
 * text and, while connected, replays a phase through onConnectionPhaseChanged. Log-out and account
 * removal are handed to the auth controller, and their outcome returns as an action object whose
 * type tells success from failure.
 */
#include "mainwindow/mainviewmodel.h"

#include <QTimer>

#include <utility>

#include "obd/link/idevice.h"
#include "obd/services/iconnectionservice.h"
#include "services/account/authcontroller.h"
#include "services/account/userrepository.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

MainViewModel::MainViewModel(std::shared_ptr<ConnectivityManager> connectivityManager,
                             std::shared_ptr<obd::IConnectionService> connectionService)
    : QObject(nullptr)
    , m_connectivityManager(std::move(connectivityManager))
    , m_connectionService(std::move(connectionService))
    , m_authController(std::make_shared<AuthController>())
    , m_userRepository(std::make_shared<UserRepository>())
    , m_user(m_userRepository->load())
{
    // Makes the signal argument types known to Qt by name, which a queued connection may need in
    // order to copy them.
    qRegisterMetaType<MainViewItemViewModel>("MainViewItemViewModel");
    qRegisterMetaType<std::shared_ptr<LogoutAction>>("std::shared_ptr<torvane::MainViewModel::LogoutAction>");
    qRegisterMetaType<std::shared_ptr<RemoveAction>>("std::shared_ptr<torvane::MainViewModel::RemoveAction>");
    attachTo(m_user.get());
    // The manager may be null: nothing is connected then, and isConnected and isConfigured return
    // false.
    if (m_connectivityManager) {
        connect(m_connectivityManager.get(), &ConnectivityManager::disconnected, this, [this] { emit busy(false); });
        connect(m_connectivityManager.get(), &ConnectivityManager::connectionPhaseChanged, this,
                &MainViewModel::onConnectionPhaseChanged);
        connect(m_connectivityManager.get(), &ConnectivityManager::connected, this, [this] { emit busy(false); });
        connect(m_connectivityManager.get(), &ConnectivityManager::connectionLost, this,
                [this] { emit connectionProblem(torvane::tr(TXT_connection_lost)); });
        // A silent adapter is the whole story: the car behind it cannot answer.
        connect(m_connectivityManager.get(), &ConnectivityManager::adapterAnswering, this,
                [this](bool answering) { showAnswering(answering, m_connectivityManager->isVehicleAnswering()); });
        // Ignored while the adapter is silent; otherwise a report about the car would replace the
        // adapter's problem text or clear it.
        connect(m_connectivityManager.get(), &ConnectivityManager::vehicleAnswering, this, [this](bool answering) {
            if (m_connectivityManager->isAdapterAnswering())
                showAnswering(true, answering);
        });
    }
    // Waits for the event loop, so receivers connected after construction still get the first
    // userDetailsChanged. With this as context, the call is dropped if the object goes first.
    QTimer::singleShot(0, this, [this] { onChanged(m_user->value()); });
}

MainViewModel::~MainViewModel()
{
    // Undoes the constructor's attachTo while m_user is still held; members are released only
    // after this body.
    detachFrom(m_user.get());
}

bool MainViewModel::isConnected() const
{
    return m_connectivityManager && m_connectivityManager->isConnected();
}

bool MainViewModel::isConfigured() const
{
    return m_connectivityManager && m_connectivityManager->isConfigured();
}

bool MainViewModel::isSignedIn() const
{
    return m_user->value() != nullptr;
}

void MainViewModel::onChanged(const std::shared_ptr<UserModel>&)
{
    emit userDetailsChanged();
}

// Phase 1 sends no status, phases 2 to 4 send one, and other values are ignored. Each status
// starts from an empty model, so what a phase leaves unset goes out empty: phase 3 gives "ELM" in
// yellow with an interface but no protocol.
void MainViewModel::onConnectionPhaseChanged(obd::ConnectionPhase phase)
{
    const QColor yellow(255, 255, 0);
    auto identity = [this](MainViewItemViewModel& model, bool withProtocol) {
        // Without a service or a device both texts stay empty, and the status is still sent.
        const auto device = m_connectionService ? m_connectionService->device() : nullptr;
        if (!device)
            return;
        model.interfaceText = QString::fromStdString(device->device());
        if (withProtocol)
            model.protocolText = QString::fromStdString(device->getTransportProtocolDescription());
    };
    MainViewItemViewModel model;
    switch (static_cast<int>(phase)) {
    case 1:
        emit connectionProblem(QString());
        emit busy(true);
        return;
    case 2:
        model.connectionText = torvane::tr(TXT_Bus);
        model.connectionColor = yellow;
        break;
    case 3:
        model.connectionText = QStringLiteral("ELM");
        model.connectionColor = yellow;
        identity(model, false);
        break;
    case 4:
        model.connectionText = torvane::tr(TXT_ECU);
        model.connectionColor = QColor(0, 255, 0);
        identity(model, true);
        break;
    default:
        return;
    }
    emit connectionUpdated(model);
}

void MainViewModel::showAnswering(bool adapter, bool vehicle)
{
    // The adapter is judged first: (false, true) reports only the silent adapter.
    if (!adapter) {
        emit connectionProblem(torvane::tr(TXT_No_response_from_adapter));
        return;
    }
    if (!vehicle) {
        emit connectionProblem(torvane::tr(TXT_Not_answering_vehicle));
        return;
    }
    emit connectionProblem(QString());
    if (isConnected())
        onConnectionPhaseChanged(obd::CONNECTION_PHASE_VEHICLE_CONNECTED);
}

void MainViewModel::logout()
{
    // The callback holds a weak pointer, so a pending request doesn't keep the view model alive
    // and a late result is dropped. The lock then keeps it alive through the emit. Needs shared
    // ownership: without it the weak pointer is empty and no outcome is reported.
    std::weak_ptr<MainViewModel> weak = weak_from_this();
    m_authController->logout([weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        // A result with neither value nor error emits nothing.
        if (result.value) {
            emit self->logoutActionChanged(std::make_shared<LogoutSuccess>());
        } else if (result.error) {
            auto failure = std::make_shared<LogoutFailure>();
            failure->message = QString::fromStdString(result.error->message());
            emit self->logoutActionChanged(failure);
        }
    });
}

void MainViewModel::removeAccount()
{
    // Weak for the same reason as in logout.
    std::weak_ptr<MainViewModel> weak = weak_from_this();
    m_authController->removeAccount([weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            emit self->removeActionChanged(std::make_shared<RemoveSuccess>());
        } else if (result.error) {
            auto failure = std::make_shared<RemoveFailure>();
            failure->message = QString::fromStdString(result.error->message());
            emit self->removeActionChanged(failure);
        }
    });
}

} // namespace torvane
