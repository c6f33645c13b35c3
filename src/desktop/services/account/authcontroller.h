#pragma once

#include <functional>
#include <memory>

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"

namespace torvane {

// The account operations against the web API. Until the account feature
// exists only the silent sign-in at start is here, and it cannot renew a
// sign-in: nothing can store a refresh token yet. Made with std::make_shared;
// used on the GUI thread.
class AuthController : public std::enable_shared_from_this<AuthController> {
public:
    using Callback = std::function<void(Result<Unit, Error>)>;

    AuthController() = default;
    virtual ~AuthController() = default;
    AuthController(const AuthController&) = delete;
    AuthController& operator=(const AuthController&) = delete;

    // Renews the sign-in from the stored refresh token. Waits until the
    // keyring has been read, then calls the callback once: RuntimeError "No
    // refresh token" when none is stored, otherwise a RuntimeError saying the
    // renewal is not available. Nothing is called once the controller is gone.
    void login(Callback callback);
    // Signs out: forgets the stored user and calls the callback once, on a
    // later turn of the event loop, with success. Nothing is called once the
    // controller is gone.
    void logout(Callback callback);
    // Removes the account from the service. Nobody can sign in yet, so this
    // answers on a later turn with a RuntimeError saying so.
    void removeAccount(Callback callback);
};

} // namespace torvane
