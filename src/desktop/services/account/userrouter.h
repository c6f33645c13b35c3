#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"
#include "services/account/userdatamodel.h"

#include <functional>
#include <memory>

namespace torvane {

class LogoutRequest;
class Router;

// The requests on the signed-in user ("me"), sent with the bearer token of a
// token repository of its own, refreshed first when it is about to expire.
// GUI thread only; destroying it drops the requests in flight without calling
// back.
class UserRouter {
public:
    UserRouter();
    ~UserRouter();
    UserRouter(const UserRouter&) = delete;
    UserRouter& operator=(const UserRouter&) = delete;

    void getUser(std::function<void(Result<UserDataModel, Error>)> callback);
    void logout(const std::shared_ptr<LogoutRequest>& request, std::function<void(Result<Unit, Error>)> callback);
    void removeUser(std::function<void(Result<Unit, Error>)> callback);

private:
    std::unique_ptr<Router> m_router;
};

} // namespace torvane
