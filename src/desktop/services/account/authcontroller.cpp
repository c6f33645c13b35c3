#include "services/account/authcontroller.h"

#include "services/account/errors/runtimeerror.h"
#include "services/account/userdao.h"
#include "services/settings/localsettings.h"

#include <QTimer>

namespace torvane {

void AuthController::login(Callback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    auto settings = LocalSettings::instance();
    // The keyring is read in the background at start: "no token" is only
    // known once that read is over.
    settings->whenRefreshTokenLoaded([weak, settings, callback = std::move(callback)] {
        if (!weak.lock())
            return;
        Result<Unit, Error> result;
        if (settings->refreshToken().isEmpty())
            result.error = std::make_shared<RuntimeError>("No refresh token");
        else
            result.error = std::make_shared<RuntimeError>("Renewing the sign-in is not available in this version");
        callback(std::move(result));
    });
}

void AuthController::logout(Callback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    QTimer::singleShot(0, [weak, callback = std::move(callback)] {
        if (!weak.lock())
            return;
        UserDao::instance()->remove();
        Result<Unit, Error> result;
        result.value = std::make_shared<Unit>();
        callback(std::move(result));
    });
}

void AuthController::removeAccount(Callback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    QTimer::singleShot(0, [weak, callback = std::move(callback)] {
        if (!weak.lock())
            return;
        Result<Unit, Error> result;
        result.error = std::make_shared<RuntimeError>("Removing the account is not available in this version");
        callback(std::move(result));
    });
}

} // namespace torvane
