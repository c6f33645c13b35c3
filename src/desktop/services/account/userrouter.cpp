/*
 * Turns each operation on the user into a request object and queues it on one Router, together
 * with the callback and the type the answer is read as. The interceptor and token repository
 * behind that Router are created here, one set for each UserRouter.
 */
#include "services/account/userrouter.h"

#include "services/account/getuserrequest.h"
#include "services/account/logoutrequest.h"
#include "services/account/removeuserrequest.h"
#include "services/account/requestinterceptor.h"
#include "services/account/router.h"
#include "services/account/tokenrepository.h"

namespace torvane {

UserRouter::UserRouter()
    : m_router(std::make_unique<Router>(std::make_shared<RequestInterceptor>(std::make_shared<TokenRepository>())))
{
}

// Defined here because deleting m_router needs the complete Router type, which the header only
// declares.
UserRouter::~UserRouter() = default;

void UserRouter::getUser(std::function<void(Result<UserDataModel, Error>)> callback)
{
    m_router->enqueue<UserDataModel>(std::make_shared<GetUserRequest>(), std::move(callback));
}

void UserRouter::logout(const std::shared_ptr<LogoutRequest>& request,
                        std::function<void(Result<Unit, Error>)> callback)
{
    m_router->enqueue<Unit>(request, std::move(callback));
}

void UserRouter::removeUser(std::function<void(Result<Unit, Error>)> callback)
{
    m_router->enqueue<Unit>(std::make_shared<RemoveUserRequest>(), std::move(callback));
}

} // namespace torvane
