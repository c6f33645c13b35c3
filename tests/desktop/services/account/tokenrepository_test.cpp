// The token repository and the token authenticator against the fake web API.
#include "accountserverfixture.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/handlerqueue.h"
#include "services/account/tokenauthenticator.h"
#include "services/account/tokenrepository.h"
#include "services/account/tokenrequest.h"
#include "services/account/userrouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;
using test::AccountServerTest;
using test::FakeApiServer;
using test::FakeHttpServer;
using test::waitUntil;

// Drives the token repository first by itself, then a bounded queue, then the authenticator both
// alone and behind UserRouter, with a fake HTTP server giving the answers. A test stores tokens
// and sets the server's answer before it starts a call, then turns the event loop with waitUntil
// until a callback has filled a local variable. The stored tokens and the stored user are reached
// from several objects, so each step depends on what was stored before it. Many checks count the
// token requests, because sharing one refresh between callers is part of what is tested.
class TokenRepositoryTest : public AccountServerTest {
protected:
    // Held by shared pointer so that a test can drop it while a request is still under way, as
    // NoCallbackOnceTheRepositoryIsGone does.
    std::shared_ptr<TokenRepository> repository = std::make_shared<TokenRepository>();

    // The bool form of update, forced; nullopt when it never called back.
    std::optional<bool> refresh()
    {
        std::optional<bool> refreshed;
        repository->update(true, [&](Result<bool, Error> r) {
            // A refresh that fails is no error in this form: it arrives as the value false, so
            // error has to be empty either way.
            EXPECT_FALSE(r.error);
            // A result without a value counts as false, which leaves nullopt to mean only that no
            // callback came.
            refreshed = r.value && *r.value;
        });
        // The outcome of the wait is not checked here. On a timeout the caller gets nullopt, which
        // equals neither true nor false and so fails its comparison.
        waitUntil([&] { return refreshed.has_value(); }, 8000);
        return refreshed;
    }
};

TEST_F(TokenRepositoryTest, ValidOnlyWithAnExpiryMoreThan300SecondsAhead)
{
    storeTokens("rt", "at");
    EXPECT_FALSE(repository->isAccessTokenValid()) << "a token without expiry";
    // Exactly 300 seconds at the time of storing is 300 or less when the check runs, so this is
    // the near side of the limit.
    storeTokens("rt", "at", QDateTime::currentDateTimeUtc().addSecs(300));
    EXPECT_FALSE(repository->isAccessTokenValid());
    // Two seconds over the limit rather than one leave room for the time that passes between
    // storing and checking.
    storeTokens("rt", "at", QDateTime::currentDateTimeUtc().addSecs(302));
    EXPECT_TRUE(repository->isAccessTokenValid());
    EXPECT_EQ(repository->accessToken(), "at");
    EXPECT_EQ(repository->refreshToken(), "rt");
    repository->clearTokens();
    EXPECT_EQ(repository->accessToken(), "");
    EXPECT_EQ(repository->refreshToken(), "");
    // Clearing takes the expiry along with both tokens; a leftover expiry would otherwise outlive
    // the token it belongs to.
    EXPECT_FALSE(storedAccessTokenExpiry());
}

TEST_F(TokenRepositoryTest, AnswersOfTheTokenEndpoint)
{
    struct Case {
        const char* name;
        // Token type, expires_in and whether the answer carries a refresh token, in that order.
        FakeApiServer::TokenAnswer answer;
        bool stored;
        // False means the token in use before the call has to survive. The mac row doesn't read
        // this field, as nothing is stored there.
        bool newRefreshToken;
        // What isAccessTokenValid has to say afterwards. Storing and being valid are separate: an
        // answer with expires_in 0 is stored and still not valid.
        bool valid;
    };
    // The type is compared without regard to case, so Bearer, BEARER and bearer pass and mac is
    // refused. With the margin of 300 seconds, expires_in 301 is valid for about one second, long
    // enough for the check that follows. The text "3600" is not read as a number of seconds: the
    // tokens are stored, but the access token doesn't count as valid.
    const Case cases[] = {
        {"Bearer", {}, true, true, true},
        {"BEARER", {QStringLiteral("BEARER"), 3600, true}, true, true, true},
        {"mac", {QStringLiteral("mac"), 3600, true}, false, false, false},
        {"no refresh token", {QStringLiteral("bearer"), 3600, false}, true, false, true},
        {"expires_in 0", {QStringLiteral("bearer"), 0, true}, true, true, false},
        {"expires_in 301", {QStringLiteral("bearer"), 301, true}, true, true, true},
        {"expires_in as text", {QStringLiteral("bearer"), QStringLiteral("3600"), true}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept for two uses: it is sent in the request, and it is the token expected afterwards
        // when the answer brings no other or is refused.
        const QString before = storeKnownRefreshToken();
        api.setTokenAnswer(c.answer);
        LogCapture log;
        std::optional<Result<Unit, Error>> result;
        // This form takes a ready request and reports success or an error, while the bool form
        // decides by itself whether a request is needed.
        repository->update(TokenRequest::refresh(deviceUuid(), before),
                           [&](Result<Unit, Error> r) { result = std::move(r); });
        // Has to stop the test on a timeout, since the checks below read through the optional.
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        if (c.stored) {
            EXPECT_TRUE(result->value);
            EXPECT_EQ(repository->accessToken(), api.currentAccessToken());
            EXPECT_EQ(repository->refreshToken(), c.newRefreshToken ? api.lastRefreshToken() : before)
                << "a refresh answer without a refresh token keeps the one in use";
        } else {
            // The only refused row is mac, which is why the expected text can be fixed here.
            const auto error = std::dynamic_pointer_cast<RuntimeError>(result->error);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message(), "Invalid token type: mac");
            EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"Invalid token type: mac"});
            EXPECT_EQ(repository->accessToken(), "") << "nothing stored";
            EXPECT_EQ(repository->refreshToken(), before);
        }
        EXPECT_EQ(repository->isAccessTokenValid(), c.valid);
        // Leaves no tokens for the next row. The mac row expects an empty access token and comes
        // after two rows that stored one.
        storeTokens(QString(), QString());
    }
}

TEST_F(TokenRepositoryTest, ACodeGrantStoresWhatItCarries)
{
    // Old tokens are in place so that the end of the test can tell replacing them from leaving
    // them alone.
    storeTokens("old-rt", "old-at");
    api.setTokenAnswer({QStringLiteral("Bearer"), 3600, false});
    // A code the server gave out for this verifier's challenge.
    const QString verifier(43, QLatin1Char('v'));
    // The S256 challenge is the SHA-256 of the verifier in URL-safe Base64 without padding: 32
    // bytes give 44 characters, of which the last is "=", so 43 remain.
    const QString challenge =
        QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent and would otherwise delete it first, and the unique_ptr would delete it a second
    // time.
    QNetworkAccessManager manager;
    QNetworkRequest login(api.http().url("oauth/login"));
    login.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // The login is posted directly, without the repository, just to obtain a code. Its client_id
    // "d" is the one passed to authorizationCode further down.
    std::unique_ptr<QNetworkReply> reply(manager.post(
        login, QStringLiteral(R"({"user_id":"-","client_id":"d","state":"s","code_challenge":"%1",)"
                              R"("code_challenge_method":"S256","currency_code":"","email":"e","password":"p"})")
                   .arg(challenge)
                   .toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    const QString code = QJsonDocument::fromJson(reply->readAll()).object().value("code").toString();
    ASSERT_FALSE(code.isEmpty());

    std::optional<Result<Unit, Error>> result;
    // Sends the verifier itself, from which the challenge given at login can be computed again.
    repository->update(TokenRequest::authorizationCode("d", code, verifier),
                       [&](Result<Unit, Error> r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->value);
    EXPECT_EQ(repository->accessToken(), api.currentAccessToken());
    // Unlike a refresh, a code grant without a refresh token doesn't keep the old one: "old-rt" is
    // gone. Keeping it would pair the new access token with a token from an earlier sign-in.
    EXPECT_EQ(repository->refreshToken(), "");
}

// Writes the store's changes into the same list the update callback writes to, so one comparison
// shows which came first. The list must outlive the observer.
class Removals : public vantrel::Observer<DaoObserver<UserDataModel>> {
public:
    explicit Removals(std::vector<std::string>* events)
        : m_events(events)
    {
        attachTo(UserDao::instance().get());
    }
    void onChanged(const std::shared_ptr<UserDataModel>& user) override
    {
        // The store announces a removal as a null user.
        m_events->push_back(user ? "stored" : "removed");
    }

private:
    std::vector<std::string>* m_events;
};

TEST_F(TokenRepositoryTest, ARefusedRefreshClearsTokensAndUserBeforeTheCallback)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        // Whether the answer ends the session. If not, tokens and user must be exactly as they
        // were.
        bool clears;
    };
    // Code 121 and invalid_grant say that the refresh token is of no more use. A malformed request
    // or a server error says nothing about the token, so the user stays signed in.
    const Case cases[] = {
        {"code 121", FakeHttpServer::Response::json(401, R"({"code": 121, "message": "Expired"})"), true},
        {"invalid_grant",
         FakeHttpServer::Response::json(400, R"({"error": "invalid_grant", "error_description": "x"})"), true},
        {"invalid_request",
         FakeHttpServer::Response::json(400, R"({"error": "invalid_request", "error_description": "x"})"), false},
        {"500", FakeHttpServer::Response::json(500, "{}"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeTokens("rt", "at", QDateTime::currentDateTimeUtc().addSecs(10));
        // Inserted for each row, because the rows that clear remove the user again.
        ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-1", "e", false)));
        std::vector<std::string> events;
        // Attached after the insert; otherwise "stored" would head the list in every row.
        Removals removals(&events);
        api.overrideOnce("POST", "oauth/token", c.response);
        LogCapture log;
        std::optional<Result<Unit, Error>> result;
        repository->update(TokenRequest::refresh("d", "rt"), [&](Result<Unit, Error> r) {
            events.push_back("callback");
            result = std::move(r);
        });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(result->error);
        // Logged once for each refused refresh, whether or not it clears anything.
        EXPECT_EQ(log.count("Failed to update tokens: "), 1);
        if (c.clears) {
            // The order matters to callers: code run by the callback already finds the user and
            // the tokens gone.
            EXPECT_EQ(events, (std::vector<std::string>{"removed", "callback"}));
            EXPECT_EQ(repository->refreshToken(), "");
            EXPECT_EQ(repository->accessToken(), "");
            EXPECT_FALSE(UserDao::instance()->load());
        } else {
            EXPECT_EQ(events, std::vector<std::string>{"callback"});
            EXPECT_EQ(repository->refreshToken(), "rt");
            EXPECT_EQ(repository->accessToken(), "at");
            EXPECT_TRUE(UserDao::instance()->load());
        }
    }
}

TEST_F(TokenRepositoryTest, TheBoolFormRefreshesOnlyWhenItMust)
{
    // A valid access token and no refresh token. The same state serves both calls below, which
    // answer false for different reasons.
    storeTokens(QString(), "at", QDateTime::currentDateTimeUtc().addSecs(3600));
    std::optional<bool> answered;
    repository->update(false, [&](Result<bool, Error> r) { answered = *r.value; });
    // Compared without turning the event loop, so the callback must have run inside update.
    EXPECT_EQ(answered, false) << "valid token: at once";
    answered.reset();
    // Forcing skips the check of the access token, so now it is the missing refresh token that
    // ends the call.
    repository->update(true, [&](Result<bool, Error> r) { answered = *r.value; });
    EXPECT_EQ(answered, false) << "no refresh token: at once";
    EXPECT_EQ(api.requestCount(), 0);

    storeKnownRefreshToken();
    EXPECT_EQ(refresh(), true);
    EXPECT_EQ(api.count("POST", "oauth/token"), 1);
    api.overrideOnce("POST", "oauth/token", FakeHttpServer::Response::json(500, "{}"));
    // The bool tells whether a refresh took place and succeeded; the 500 itself doesn't reach the
    // caller.
    EXPECT_EQ(refresh(), false) << "a failed refresh";
}

TEST_F(TokenRepositoryTest, EachRefreshSendsTheCurrentDeviceId)
{
    storeKnownRefreshToken();
    const QString first = deviceUuid();
    ASSERT_EQ(refresh(), true);
    EXPECT_EQ(api.lastClientId(), first);
    // Signing out forgets the device id; the next refresh sends a new one.
    const QString token = api.lastRefreshToken();
    LocalSettings::instance()->clear();
    // The store was just cleared, so the last refresh token the server gave out is put back;
    // without one the forced refresh would answer false and send nothing.
    storeTokens(token, QString());
    ASSERT_EQ(refresh(), true);
    EXPECT_NE(api.lastClientId(), first);
    // The new id is kept, not made up for one request: the id sent is the one read from the store
    // afterwards.
    EXPECT_EQ(api.lastClientId(), deviceUuid());
}

TEST_F(TokenRepositoryTest, NoCallbackOnceTheRepositoryIsGone)
{
    storeKnownRefreshToken();
    FakeHttpServer::Response slow = FakeHttpServer::Response::json(200, "{}");
    // The delay opens the gap between the request's arrival and its answer in which the repository
    // is dropped.
    slow.delayMs = 100;
    api.setOverride("POST", "oauth/token", slow);
    int calls = 0;
    repository->update(true, [&](Result<bool, Error>) { ++calls; });
    // Waits until the server has the request. Dropping the repository earlier could mean that
    // nothing was ever sent, and the test would show nothing about late answers.
    ASSERT_TRUE(api.waitForRequests(1));
    repository.reset();
    // Longer than the delay of 100 ms, so the answer has had time to arrive before the calls are
    // counted.
    QTest::qWait(250);
    EXPECT_EQ(calls, 0);
}

TEST(HandlerQueue, HoldsOneLessThanItsCapacityInOrder)
{
    LogCapture log;
    HandlerQueue<int> queue(4);
    EXPECT_TRUE(queue.push(1));
    EXPECT_TRUE(queue.push(2));
    EXPECT_TRUE(queue.push(3));
    // With capacity 4 the fourth push is refused and logged as fatal. The pops below show that the
    // three entries already held are untouched.
    EXPECT_FALSE(queue.push(4));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{"Update queue full"});
    int out = 0;
    for (int expected : {1, 2, 3}) {
        ASSERT_TRUE(queue.pop(out));
        EXPECT_EQ(out, expected);
    }
    // An empty queue answers false, which lets a caller drain it in a loop until pop fails.
    EXPECT_FALSE(queue.pop(out));
    EXPECT_TRUE(queue.push(5)) << "wraps around";
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, 5);
}

// The same fixture under its own suite name; these tests create the authenticator or the router
// themselves.
class AuthenticatorTest : public AccountServerTest {};

TEST_F(AuthenticatorTest, TheWaitersHearTheRefreshOldestFirst)
{
    storeKnownRefreshToken();
    // The refresh's answer cannot come before the event loop turns: the
    // second and third join the refresh the first started.
    TokenAuthenticator authenticator(std::make_shared<TokenRepository>());
    std::vector<int> order;
    // The index is captured by value, as the callbacks run only after the loop has ended.
    for (int i = 0; i < 3; ++i)
        authenticator.authenticate([&order, i](Result<Unit, Error> r) {
            EXPECT_TRUE(r.value);
            order.push_back(i);
        });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(api.count("POST", "oauth/token"), 1);
}

TEST_F(AuthenticatorTest, OneRefreshForSeveralRequestsThenAllSent)
{
    storeKnownRefreshToken();
    // Keeps the refresh token the server knows and adds an access token that ran out five seconds
    // ago, so each request has to wait for a refresh.
    storeTokens(storedRefreshToken(), "stale", QDateTime::currentDateTimeUtc().addSecs(-5));
    UserRouter router;
    std::vector<int> answered;
    for (int i = 0; i < 3; ++i)
        router.getUser([&answered, i](Result<UserDataModel, Error> r) {
            EXPECT_TRUE(r.value);
            answered.push_back(i);
        });
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 3; }));
    // The three requests go out in the order they were made, once the
    // refresh ends, over parallel connections: their answers may come in
    // any order (the order they go out in is the test above).
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(api.count("POST", "oauth/token"), 1);
    const auto gets = api.requests("GET", "me");
    ASSERT_EQ(gets.size(), 3);
    // The requests were made while "stale" was stored. The header must therefore be written after
    // the refresh, not when getUser is called.
    for (const auto& get : gets)
        EXPECT_EQ(get.header("Authorization"), "Bearer " + api.currentAccessToken().toLatin1());
    EXPECT_EQ(api.requests().first().target, "/oauth/token") << "the refresh goes first";
}

// Seven callers can wait for one refresh. As in the queue test, a full queue refuses the next
// entry, and here that refusal becomes an error for the caller.
TEST_F(AuthenticatorTest, TheEighthWaiterFailsAtOnce)
{
    storeKnownRefreshToken();
    UserRouter router;
    // Sized beforehand so that answers can land in any order. An empty string means no answer yet.
    std::vector<std::string> outcomes(8);
    LogCapture log;
    for (int i = 0; i < 8; ++i)
        router.getUser(
            [&outcomes, i](Result<UserDataModel, Error> r) { outcomes[i] = r.value ? "user" : r.error->message(); });
    // Read before the event loop turns: the eighth callback ran inside its getUser call.
    EXPECT_EQ(outcomes[7], "Failed to authenticate") << "before the refresh ends";
    EXPECT_EQ(log.count("Update queue full"), 1);
    // The seven answers may come in any order (parallel connections).
    ASSERT_TRUE(waitUntil([&] {
        // Stops before the eighth entry, which already holds its error.
        return std::all_of(outcomes.begin(), outcomes.begin() + 7, [](const std::string& o) { return !o.empty(); });
    }));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(outcomes[i], "user") << i;
    // The refused request is not sent later either; only the seven that waited reach the server.
    EXPECT_EQ(api.count("GET", "me"), 7);
}

TEST_F(AuthenticatorTest, NoRefreshTokenFailsAtOnceAndSendsNothing)
{
    UserRouter router;
    std::optional<Result<UserDataModel, Error>> result;
    router.getUser([&](Result<UserDataModel, Error> r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value()) << "before getUser returns";
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(std::dynamic_pointer_cast<RuntimeError>(result->error));
    EXPECT_EQ(result->error->message(), "Failed to authenticate");
    // Gives a request sent by mistake time to arrive before they are counted.
    test::settle();
    EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(AuthenticatorTest, AFailedRefreshLetsTheNextRequestRefreshAgain)
{
    storeKnownRefreshToken();
    UserRouter router;
    // Holds for one request only; the next refresh gets the server's normal answer.
    api.overrideOnce("POST", "oauth/token", FakeHttpServer::Response::json(500, "{}"));
    std::optional<Result<UserDataModel, Error>> first;
    router.getUser([&](Result<UserDataModel, Error> r) { first = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->error ? first->error->message() : "", "Failed to authenticate");

    std::optional<Result<UserDataModel, Error>> second;
    router.getUser([&](Result<UserDataModel, Error> r) { second = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(second->value);
    // One failed refresh and one new one. If the authenticator still took the first for running,
    // the second caller would wait for an answer that never comes.
    EXPECT_EQ(api.count("POST", "oauth/token"), 2);
}

TEST_F(AuthenticatorTest, AWaiterThatSendsAgainDoesNotDeadlock)
{
    storeKnownRefreshToken();
    // The callback below holds a copy of this pointer, so the router is still there when it is
    // used from inside its own answer.
    auto router = std::make_shared<UserRouter>();
    api.overrideOnce("POST", "oauth/token", FakeHttpServer::Response::json(500, "{}"));
    int done = 0;
    router->getUser([&, router](Result<UserDataModel, Error> r) {
        EXPECT_TRUE(r.error);
        // Sends again from inside the authenticator's outcome: a new refresh.
        router->getUser([&](Result<UserDataModel, Error> again) {
            EXPECT_TRUE(again.value);
            ++done;
        });
    });
    // If a lock were held while the waiters are called, the nested getUser would block on it and
    // never return.
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(api.count("POST", "oauth/token"), 2);
}

} // namespace
} // namespace torvane
