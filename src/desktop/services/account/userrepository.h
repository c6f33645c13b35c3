#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"
#include "services/account/livedata.h"
#include "services/account/usermodel.h"

#include <functional>
#include <memory>

namespace torvane {

class UserDao;
class UserDataModel;
class UserRouter;

// Where the signed-in user is fetched from the web service and where sign-out
// and account removal end locally. Hands out a live data of the user that
// mirrors the user file; every repository shares the file and one fetch
// throttle (600 s), and has its own router and token authenticator. Made with
// std::make_shared; GUI thread only. Answers that arrive after the repository
// is gone do nothing.
class UserRepository : public std::enable_shared_from_this<UserRepository> {
public:
    UserRepository();
    virtual ~UserRepository();
    UserRepository(const UserRepository&) = delete;
    UserRepository& operator=(const UserRepository&) = delete;

    // The user's live data (the same object on every call); fetches the user
    // in the background first when the throttle allows it.
    std::shared_ptr<LiveData<UserModel>> load();
    // GET "me", then stores the user; the callback runs before the live
    // data's observers hear of it. An error is logged and resets the throttle.
    void fetchUser(std::function<void(Result<UserModel, Error>)> callback);
    // Signs out on the server, then clears the local user; always reports
    // success (a server error is only logged).
    void logoutUser(std::function<void(Result<Unit, Error>)> callback);
    // Removes the account on the server; clears the local user only when that
    // succeeded, else passes the error on.
    void removeUser(std::function<void(Result<Unit, Error>)> callback);

private:
    void storeUser(const std::shared_ptr<UserDataModel>& user);
    void clearUser(const std::function<void(Result<Unit, Error>)>& callback);

    std::unique_ptr<UserRouter> m_router;
    std::shared_ptr<UserDao> m_dao;
    std::shared_ptr<LiveData<UserModel>> m_liveData;
};

} // namespace torvane
