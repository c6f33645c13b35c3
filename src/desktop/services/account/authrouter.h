#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"
#include "services/account/loginresponse.h"
#include "services/account/tokenresponse.h"

#include <functional>
#include <memory>

namespace torvane {

class LoginRequest;
class ResetPasswordRequest;
class Router;
class SignupRequest;
class TokenRequest;

// The oauth requests: login, token, sign-up and password reset; sent with the
// User-Agent and never with a bearer token. GUI thread only; destroying it
// drops the requests in flight without calling back.
class AuthRouter {
public:
    AuthRouter();
    ~AuthRouter();
    AuthRouter(const AuthRouter&) = delete;
    AuthRouter& operator=(const AuthRouter&) = delete;

    void login(const std::shared_ptr<LoginRequest>& request,
               std::function<void(Result<LoginResponse, Error>)> callback);
    void token(const std::shared_ptr<TokenRequest>& request,
               std::function<void(Result<TokenResponse, Error>)> callback);
    void signup(const std::shared_ptr<SignupRequest>& request, std::function<void(Result<Unit, Error>)> callback);
    void resetPassword(const std::shared_ptr<ResetPasswordRequest>& request,
                       std::function<void(Result<Unit, Error>)> callback);

private:
    std::unique_ptr<Router> m_router;
};

} // namespace torvane
