/*
 * Sends the four oauth requests through one router of its own. The methods differ only in the type
 * their answer is turned into, with Unit where success carries no data; the rest is left to the
 * router's enqueue().
 */
#include "services/account/authrouter.h"

#include "services/account/loginrequest.h"
#include "services/account/requestinterceptor.h"
#include "services/account/resetpasswordrequest.h"
#include "services/account/router.h"
#include "services/account/signuprequest.h"
#include "services/account/tokenrequest.h"

namespace torvane {

AuthRouter::AuthRouter()
    : m_router(std::make_unique<Router>(std::make_shared<RequestInterceptor>(nullptr)))
{
}

// Defined here because the header only forward-declares Router, and unique_ptr needs the full type
// to delete it.
AuthRouter::~AuthRouter() = default;

void AuthRouter::login(const std::shared_ptr<LoginRequest>& request,
                       std::function<void(Result<LoginResponse, Error>)> callback)
{
    m_router->enqueue<LoginResponse>(request, std::move(callback));
}

void AuthRouter::token(const std::shared_ptr<TokenRequest>& request,
                       std::function<void(Result<TokenResponse, Error>)> callback)
{
    m_router->enqueue<TokenResponse>(request, std::move(callback));
}

void AuthRouter::signup(const std::shared_ptr<SignupRequest>& request,
                        std::function<void(Result<Unit, Error>)> callback)
{
    m_router->enqueue<Unit>(request, std::move(callback));
}

void AuthRouter::resetPassword(const std::shared_ptr<ResetPasswordRequest>& request,
                               std::function<void(Result<Unit, Error>)> callback)
{
    m_router->enqueue<Unit>(request, std::move(callback));
}

} // namespace torvane
