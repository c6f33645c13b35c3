/*
 * Turns the web service's life-cycle answer into one loadingStateChanged emission. fetchState()
 * sends the request; a known text goes to handleState(), which emits the three states that need a
 * message directly and sends UpToDate through login() first. An unknown text or a failed request
 * ends in handleError(), which emits UpToDate without trying a sign-in. The router and the sign-in
 * controller are members, so they outlive the calls that start their requests.
 */
#include "app/appviewmodel.h"

#include <QHash>

#include "common/tracelogger.h"
#include "services/account/approuter.h"
#include "services/account/authcontroller.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/lifecyclerequest.h"
#include "services/account/utilities.h"
#include "services/constants.h"

namespace torvane {

namespace {

// The life-cycle texts of the web service, compared exactly.
const QHash<QString, AppLoadingState>& lifeCycleStates()
{
    // Built once, on the first call. Every call returns the same table, so an iterator from
    // constFind() may be compared with constEnd() of a second call.
    static const QHash<QString, AppLoadingState> states = {
        {QStringLiteral("deprecated"), AppLoadingState::Deprecated},
        {QStringLiteral("force-update"), AppLoadingState::ForceUpdate},
        {QStringLiteral("update-available"), AppLoadingState::UpdateAvailable},
        {QStringLiteral("up-to-date"), AppLoadingState::UpToDate},
    };
    return states;
}

} // namespace

AppViewModel::AppViewModel()
{
    // Queued connections look a type up by its name, so both the short and the qualified spelling
    // are registered.
    qRegisterMetaType<AppLoadingState>("AppLoadingState");
    qRegisterMetaType<AppLoadingState>("torvane::AppLoadingState");
}

AppViewModel::~AppViewModel()
{
    m_authController.reset();
    m_router.reset();
}

void AppViewModel::fetchState()
{
    const QString version = QString::fromLatin1(kAppVersion);
    auto request = std::make_shared<LifeCycleRequest>(osName(), osVersion(), QStringLiteral("qt"), version);
    m_router = std::make_unique<AppRouter>();
    // Needs a shared_ptr owner: without one this reference is empty and the callback returns
    // without emitting.
    std::weak_ptr<AppViewModel> weak = weak_from_this();
    m_router->getLifeCycle(request, [weak](Result<LifeCycleResponse, Error> result) {
        // Holding self keeps the view model alive until the callback ends, even if its owner lets
        // go during an emission.
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            const QString& lifeCycle = result.value->lifeCycle();
            const auto state = lifeCycleStates().constFind(lifeCycle);
            if (state != lifeCycleStates().constEnd()) {
                self->handleState(state.value(), result.value->latestVersion());
            } else {
                LOG_ERROR << "Got invalid app lifecycle: " << lifeCycle.toStdString();
                self->handleError(std::make_shared<RuntimeError>("Invalid lifecycle"));
            }
            return;
        }
        std::shared_ptr<Error> error = result.error;
        // handleError() reads the message, so an answer with neither value nor error gets a
        // substitute.
        if (!error)
            error = std::make_shared<RuntimeError>("Invalid lifecycle");
        LOG_ERROR << "Failed to get app lifecycle: " << error->message();
        self->handleError(error);
    });
}

void AppViewModel::handleState(AppLoadingState state, const QString& /*latestVersion*/)
{
    switch (state) {
    case AppLoadingState::Deprecated:
    case AppLoadingState::ForceUpdate:
    case AppLoadingState::UpdateAvailable:
        emit loadingStateChanged(state);
        break;
    case AppLoadingState::UpToDate:
    // A value outside the enum is handled like UpToDate.
    default:
        login();
        break;
    }
}

void AppViewModel::login()
{
    m_authController = std::make_shared<AuthController>();
    std::weak_ptr<AppViewModel> weak = weak_from_this();
    m_authController->login([weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        // Only the presence of an error decides; either branch leads to one emission.
        if (result.error)
            self->handleError(result.error);
        else
            emit self->loadingStateChanged(AppLoadingState::UpToDate);
    });
}

void AppViewModel::handleError(const std::shared_ptr<Error>& error)
{
    LOG_ERROR << "Failed to complete fetch state: " << error->message();
    emit loadingStateChanged(AppLoadingState::UpToDate);
}

} // namespace torvane
