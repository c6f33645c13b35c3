/*
 * Fetches, signs out and removes the user through the router and brings the local store in line
 * with the answers. A fetched user goes into the store, whose notifications feed the live data
 * that load() hands out; sign-out and a successful removal both end in clearUser. The answer
 * handlers hold the repository weakly, so a pending request doesn't keep it alive. The shared
 * throttle is marked when a fetch starts and reset on errors and on clearing.
 */
#include "services/account/userrepository.h"

#include "common/tracelogger.h"
#include "services/account/logoutrequest.h"
#include "services/account/ratelimiter.h"
#include "services/account/userdao.h"
#include "services/account/userlivedata.h"
#include "services/account/userrouter.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"

namespace torvane {

// m_liveData is built from m_dao, so the header must declare m_dao first: members are initialised
// in declaration order, not in the order of this list.
UserRepository::UserRepository()
    : m_router(std::make_unique<UserRouter>())
    , m_dao(UserDao::instance())
    , m_liveData(std::make_shared<UserLiveData>(m_dao))
{
}

UserRepository::~UserRepository()
{
    m_liveData.reset();
    m_dao.reset();
    m_router.reset();
}

std::shared_ptr<LiveData<UserModel>> UserRepository::load()
{
    // The result isn't awaited: it reaches the returned live data through the store, and fetchUser
    // logs an error itself, so the callback has nothing to do.
    if (userDataRateLimiter().shouldFetch(kRateLimiterAll))
        fetchUser([](const Result<UserModel, Error>&) {});
    return m_liveData;
}

void UserRepository::fetchUser(std::function<void(Result<UserModel, Error>)> callback)
{
    // Marked before the request goes out, so that another load() during the request doesn't start
    // a second one.
    userDataRateLimiter().markFetched(kRateLimiterAll);
    std::weak_ptr<UserRepository> weak = weak_from_this();
    m_router->getUser([weak, callback = std::move(callback)](Result<UserDataModel, Error> answer) {
        auto self = weak.lock();
        if (!self)
            return;
        Result<UserModel, Error> result;
        if (answer.value) {
            self->storeUser(answer.value);
            result.value = std::make_shared<UserModel>(answer.value);
        } else {
            LOG_ERROR << "Failed to fetch user: " << answer.error->message();
            userDataRateLimiter().reset(kRateLimiterAll);
            result.error = answer.error;
        }
        // Let go before the callback, so this handler doesn't prolong the repository's life when
        // the callback drops it.
        self.reset();
        callback(std::move(result));
    });
}

void UserRepository::logoutUser(std::function<void(Result<Unit, Error>)> callback)
{
    auto request = std::make_shared<LogoutRequest>(LocalSettings::instance()->refreshToken());
    std::weak_ptr<UserRepository> weak = weak_from_this();
    m_router->logout(request, [weak, callback = std::move(callback)](Result<Unit, Error> answer) {
        auto self = weak.lock();
        if (!self)
            return;
        if (answer.error) {
            LOG_ERROR << "Failed to logout user: " << answer.error->message();
            userDataRateLimiter().reset(kRateLimiterAll);
        }
        self->clearUser(callback);
    });
}

void UserRepository::removeUser(std::function<void(Result<Unit, Error>)> callback)
{
    std::weak_ptr<UserRepository> weak = weak_from_this();
    m_router->removeUser([weak, callback = std::move(callback)](Result<Unit, Error> answer) {
        auto self = weak.lock();
        if (!self)
            return;
        if (answer.error) {
            LOG_ERROR << "Failed to remove user: " << answer.error->message();
            userDataRateLimiter().reset(kRateLimiterAll);
            self.reset();
            callback(std::move(answer));
            return;
        }
        self->clearUser(callback);
    });
}

void UserRepository::storeUser(const std::shared_ptr<UserDataModel>& user)
{
    if (!user)
        return;
    const auto stored = m_dao->load();
    // With "a" stored and "b" fetched, the observers first hear of no user and then of "b"; with
    // the same id the file is simply overwritten.
    if (stored && stored->id() != user->id())
        m_dao->remove();
    // A failed write leaves the fetch a success: the tokens are good and the
    // file is only a cache of the user.
    m_dao->insert(user);
}

void UserRepository::clearUser(const std::function<void(Result<Unit, Error>)>& callback)
{
    m_dao->remove();
    // Lets the next load() fetch at once, as the mark belonged to the user who is now gone.
    userDataRateLimiter().reset(kRateLimiterAll);
    Result<Unit, Error> result;
    result.value = std::make_shared<Unit>();
    // The callback is a copy: it may destroy this repository.
    const auto call = callback;
    call(std::move(result));
}

} // namespace torvane
