#include "authcontroller.h"

#include "errors/runtimeerror.h"
#include "localsettings.h"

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

} // namespace torvane
