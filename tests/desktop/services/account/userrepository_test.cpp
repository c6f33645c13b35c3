// The user repository against the fake web API: the fetch throttle, stored
// and cleared users, and callbacks that outlive their repository.
#include "accountserverfixture.h"
#include "services/account/errors/networkerror.h"
#include "services/account/ratelimiter.h"
#include "services/account/userrepository.h"
#include "services/constants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;
using test::FakeHttpServer;
using test::waitUntil;
using namespace std::chrono_literals;

// Checks how a user repository fetches, stores and announces the signed-in user, with a fake
// server behind it and a clock the test moves by hand. The fetch throttle is shared by all
// repositories, so the fixture resets it around each test. A fetched user goes to the store and to
// the live data that load returns, and this observer writes what it hears into a list the test
// owns. Requests are counted after the event loop has settled, so that one too many would show.
class Events : public vantrel::Observer<LiveDataObserver<UserModel>> {
public:
    Events(LiveData<UserModel>* data, std::vector<std::string>* log)
        : m_log(log)
    {
        attachTo(data);
    }
    void onChanged(const std::shared_ptr<UserModel>& user) override
    {
        m_log->push_back(user ? "user " + user->data()->id() : std::string("empty"));
    }

private:
    std::vector<std::string>* m_log;
};

class UserRepositoryTest : public test::AccountServerTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the throttle is reset before signIn so that no fetch
        // from an earlier test holds back this one.
        AccountServerTest::SetUp();
        // The throttle reads the member now through this lambda, so its time stands still until a
        // test adds to it.
        userDataRateLimiter().setClock([this] { return now; });
        userDataRateLimiter().reset(kRateLimiterAll);
        signIn();
    }
    void TearDown() override
    {
        userDataRateLimiter().reset(kRateLimiterAll);
        // The lambda holds a pointer to this fixture, and the limiter lives on after it; the clock
        // has to go before the fixture does.
        userDataRateLimiter().setClock({});
        AccountServerTest::TearDown();
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

TEST_F(UserRepositoryTest, LoadFetchesOncePerThrottleInterval)
{
    auto first = std::make_shared<UserRepository>();
    auto second = std::make_shared<UserRepository>();
    const auto firstData = first->load();
    EXPECT_EQ(first->load(), firstData) << "the same live data on every call";
    // Each repository has its own live data, but they share the throttle: three loads so far lead
    // to the single request counted below.
    EXPECT_NE(second->load(), firstData);
    ASSERT_TRUE(waitUntil([&] { return firstData->value() != nullptr; }));
    test::settle();
    EXPECT_EQ(api.count("GET", "me"), 1);
    EXPECT_EQ(firstData->value()->data()->email(), "ann@example.org");

    // The limit is exclusive. Exactly 600 s after the fetch nothing is sent; one second more, at
    // 601 s, the next load fetches.
    now += 600s;
    first->load();
    test::settle();
    EXPECT_EQ(api.count("GET", "me"), 1) << "600 s are not more than 600 s";
    now += 1s;
    first->load();
    ASSERT_TRUE(waitUntil([&] { return api.count("GET", "me") == 2; }));

    // A failed fetch lets the next load try again at once.
    api.overrideOnce("GET", "me", FakeHttpServer::Response::json(500, "{}"));
    now += 601s;
    LogCapture log;
    second->load();
    ASSERT_TRUE(waitUntil([&] { return log.count("Failed to fetch user: ") == 1; }));
    // The clock hasn't moved since the failed fetch. A fetch that fails must not count for the
    // throttle, or the user would stay out of date for another ten minutes.
    second->load();
    // The first fetch, the one after 601 s, the failed one and this retry make four.
    ASSERT_TRUE(waitUntil([&] { return api.count("GET", "me") == 4; }));
}

TEST_F(UserRepositoryTest, LoadWhileSignedOutSendsNothing)
{
    // Undoes the sign-in from SetUp, so the fetch fails in the authenticator before a request is
    // sent.
    storeTokens(QString(), QString());
    auto repository = std::make_shared<UserRepository>();
    LogCapture log;
    repository->load();
    test::settle();
    EXPECT_EQ(log.count("Failed to fetch user: Failed to authenticate"), 1);
    EXPECT_EQ(api.count("GET", "me"), 0);
}

TEST_F(UserRepositoryTest, AnotherUserIsAnnouncedAfterAnEmptyValue)
{
    struct Case {
        const char* storedId;
        std::vector<std::string> events;
    };
    // The server answers with u-1. If u-0 was stored, observers first see an empty value, so
    // nothing of the old user is mixed with the new one; for the same id the new data follows
    // directly.
    for (const Case& c : {Case{"u-0", {"callback", "empty", "user u-1"}}, Case{"u-1", {"callback", "user u-1"}}}) {
        SCOPED_TRACE(c.storedId);
        ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>(c.storedId, "old@example.org", false)));
        test::settle();
        auto repository = std::make_shared<UserRepository>();
        userDataRateLimiter().markFetched(kRateLimiterAll); // load() fetches nothing
        const auto data = repository->load();
        std::vector<std::string> events;
        Events observer(data.get(), &events);
        repository->fetchUser([&](Result<UserModel, Error> r) {
            ASSERT_TRUE(r.value);
            // The caller's callback runs before the observers are told, so it comes first in both
            // lists.
            events.push_back("callback");
        });
        // Waits only for the expected number of events; the settle after it gives surplus ones
        // time to arrive and fail the comparison.
        ASSERT_TRUE(waitUntil([&] { return events.size() == c.events.size(); }));
        test::settle();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(data->value()->data()->id(), "u-1");
    }
}

TEST_F(UserRepositoryTest, LogoutAlwaysClearsAndSucceeds)
{
    ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-1", "a@b.example", false)));
    auto repository = std::make_shared<UserRepository>();
    api.overrideOnce("POST", "me/logout", FakeHttpServer::Response::json(500, "{}"));
    LogCapture log;
    std::optional<Result<Unit, Error>> result;
    repository->logoutUser([&](Result<Unit, Error> r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The server's refusal reaches only the log. Signing out on this device must work without the
    // server, so the caller sees success and the stored user is gone.
    EXPECT_TRUE(result->value);
    EXPECT_FALSE(result->error);
    EXPECT_FALSE(UserDao::instance()->load());
    EXPECT_EQ(log.count("Failed to logout user: Network error"), 1);
    const auto logout = api.requests("POST", "me/logout");
    ASSERT_EQ(logout.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(logout[0].body).object().value("refreshToken").toString(), storedRefreshToken());
}

TEST_F(UserRepositoryTest, RemovalClearsOnlyOnSuccess)
{
    ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-1", "a@b.example", false)));
    auto repository = std::make_shared<UserRepository>();
    api.overrideOnce("DELETE", "me", FakeHttpServer::Response::json(500, "{}"));
    std::optional<Result<Unit, Error>> result;
    repository->removeUser([&](Result<Unit, Error> r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(result->error));
    // Unlike logout, a removal that the server refused leaves the account in being, so the local
    // user has to stay too.
    EXPECT_TRUE(UserDao::instance()->load()) << "the user stays";

    // Emptied so that the next wait can't end on the old result. The override was used up by the
    // first request, so this one succeeds.
    result.reset();
    repository->removeUser([&](Result<Unit, Error> r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->value);
    EXPECT_FALSE(UserDao::instance()->load());
}

TEST_F(UserRepositoryTest, ARepositoryGoneBeforeTheAnswerDoesNothing)
{
    ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-0", "a@b.example", false)));
    FakeHttpServer::Response slow = FakeHttpServer::Response::json(200, R"({"_id": "u-9", "email": "x"})");
    slow.delayMs = 100;
    api.setOverride("GET", "me", slow);
    int calls = 0;
    auto repository = std::make_shared<UserRepository>();
    repository->fetchUser([&](Result<UserModel, Error>) { ++calls; });
    // The repository is dropped only after the server has the request, so a real answer is on its
    // way to an object that is gone.
    ASSERT_TRUE(waitUntil([&] { return api.count("GET", "me") == 1; }));
    repository.reset();
    // Outlasts the answer's delay of 100 ms.
    QTest::qWait(250);
    EXPECT_EQ(calls, 0);
    const auto stored = UserDao::instance()->load();
    ASSERT_TRUE(stored);
    // The answer carried u-9. The late result must not reach the store either, where it would
    // replace the user behind everyone's back.
    EXPECT_EQ(stored->id(), "u-0");
}

} // namespace
} // namespace torvane
