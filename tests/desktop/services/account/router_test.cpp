// The request layer against the fake web API: what goes out, what each
// answer becomes, and the lifetime of callbacks.
#include "accountserverfixture.h"
#include "services/account/approuter.h"
#include "services/account/authrouter.h"
#include "services/account/errors/networkerror.h"
#include "services/account/errors/parsingerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/lifecyclerequest.h"
#include "services/account/loginrequest.h"
#include "services/account/logoutrequest.h"
#include "services/account/resetpasswordrequest.h"
#include "services/account/signuprequest.h"
#include "services/account/tokenrequest.h"
#include "services/account/userrouter.h"

#include "services/constants.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <optional>

namespace torvane {
namespace {

using obd::test::LogCapture;
using test::AccountServerTest;
using test::FakeHttpServer;
using test::waitUntil;

// Sends requests through AuthRouter, UserRouter and AppRouter to the fake web API and checks both
// what arrives there and the Result that each callback receives. RoutedOutcome supplies the
// callback, stores its result and counts the calls; its wait turns the event loop until the first
// one. A test scripts the answer for a method and path, sends, waits and then looks at value or
// error. Where a second call would be a fault, settle gives it time to show up before the count is
// compared.
template <typename T>
struct RoutedOutcome {
    std::optional<Result<T, Error>> result;
    int calls = 0;
    // The returned function holds a pointer to this object, so the outcome must neither move nor
    // end while a call may still come.
    std::function<void(Result<T, Error>)> callback()
    {
        return [this](Result<T, Error> r) {
            ++calls;
            result = std::move(r);
        };
    }
    bool wait()
    {
        // Waits for the first call only. The optional is empty until then, so result may be read
        // only after this has returned true.
        return waitUntil([this] { return calls > 0; }, 8000);
    }
};

class RouterTest : public AccountServerTest {};

TEST_F(RouterTest, RequestsCarryTheirHeadersAndTheBearerOnlyOnMe)
{
    signIn();
    // Remembered so that requests made before this point, such as any from signing in, are left
    // out of the comparison.
    const int start = api.requestCount();
    AuthRouter auth;
    UserRouter user;
    RoutedOutcome<LoginResponse> login;
    auth.login(LoginRequest::withEmail("-", "d", "s", "c", "S256", "EUR", "a@b.example", "pw"), login.callback());
    // Every call is awaited before the next is sent, which makes the order of the recorded
    // requests match the table below.
    ASSERT_TRUE(login.wait());
    RoutedOutcome<Unit> signup;
    auth.signup(std::make_shared<SignupRequest>("a@b.example", "pw", "-", "EUR"), signup.callback());
    ASSERT_TRUE(signup.wait());
    RoutedOutcome<UserDataModel> me;
    user.getUser(me.callback());
    ASSERT_TRUE(me.wait());
    RoutedOutcome<Unit> logout;
    user.logout(std::make_shared<LogoutRequest>("rt"), logout.callback());
    ASSERT_TRUE(logout.wait());
    RoutedOutcome<Unit> removal;
    user.removeUser(removal.callback());
    ASSERT_TRUE(removal.wait());
    AppRouter app;
    RoutedOutcome<LifeCycleResponse> lifeCycle;
    app.getLifeCycle(std::make_shared<LifeCycleRequest>("debian", "12", "qt", "5.4.0"), lifeCycle.callback());
    ASSERT_TRUE(lifeCycle.wait());
    ASSERT_TRUE(lifeCycle.result->value);
    EXPECT_EQ(lifeCycle.result->value->lifeCycle(), "up-to-date");

    const auto sent = api.requests().mid(start);
    ASSERT_EQ(sent.size(), 6);
    struct Expected {
        const char* method;
        const char* target;
        const char* contentType;
        // Checked in both directions: the user is signed in throughout, yet the oauth and app
        // requests must go out without an Authorization header.
        bool bearer;
    };
    const Expected expected[] = {
        {"POST", "/oauth/login", "application/json", false},
        {"POST", "/oauth/signup", "application/json", false},
        {"GET", "/me", "application/json", true},
        {"POST", "/me/logout", "application/json", true},
        {"DELETE", "/me", "application/json", true},
        {"GET", "/app/lifecycle?os_name=debian&os_version=12&app_platform=qt&app_version=5.4.0",
         "application/x-www-form-urlencoded", false},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].target);
        EXPECT_EQ(sent[i].method, expected[i].method);
        // Router paths start without a slash while the recorded target has one, so this catches
        // both a lost and a doubled slash where host and path are joined.
        EXPECT_EQ(sent[i].target, expected[i].target) << "exactly one slash after the host";
        EXPECT_EQ(sent[i].header("Content-Type"), expected[i].contentType);
        EXPECT_EQ(QString::fromLatin1(sent[i].header("User-Agent")), userAgent());
        EXPECT_EQ(sent[i].hasHeader("Authorization"), expected[i].bearer);
        if (expected[i].bearer) {
            EXPECT_EQ(sent[i].header("Authorization"), "Bearer " + api.currentAccessToken().toLatin1());
        }
    }
    EXPECT_TRUE(me.result->value);
    EXPECT_EQ(me.result->value->id(), "u-1");
}

TEST_F(RouterTest, AnswersBecomeValuesOrErrorsByStatus)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        // 0 value, 1 ServerError, 2 ParsingError, 3 NetworkError
        int kind;
        // Compared for kind 1 only; the other rows carry 0 as a filler.
        int code;
    };
    // The status decides first. A 200 gives a value even when its body is garbled, because
    // responses are read leniently. Bodies of 400, 401 and 403 are parsed into a ServerError, or a
    // ParsingError if they fit neither shape. For 404 and 500 the body is ignored: even the
    // service's own shape ends as a NetworkError.
    const Case cases[] = {
        {"empty 200", FakeHttpServer::Response::json(200, ""), 0, 0},
        {"garbled 200", FakeHttpServer::Response::text(200, "<html>"), 0, 0},
        {"400 own shape", FakeHttpServer::Response::json(400, R"({"code": 12, "message": "Bad"})"), 1, 12},
        {"401 own shape", FakeHttpServer::Response::json(401, R"({"code": 122, "message": "Inactive"})"), 1, 122},
        {"403 own shape", FakeHttpServer::Response::json(403, R"({"code": 3, "message": "No"})"), 1, 3},
        {"400 OAuth", FakeHttpServer::Response::json(400, R"({"error": "invalid_request", "error_description": "x"})"),
         1, ServerError::kOAuthError},
        {"401 OAuth grant",
         FakeHttpServer::Response::json(401, R"({"error": "invalid_grant", "error_description": "x"})"), 1,
         ServerError::kTokenRefused},
        {"403 OAuth", FakeHttpServer::Response::json(403, R"({"error": "access_denied", "error_description": "x"})"), 1,
         ServerError::kOAuthError},
        {"garbled 401", FakeHttpServer::Response::text(401, "nope"), 2, 0},
        {"404", FakeHttpServer::Response::json(404, R"({"code": 1, "message": "x"})"), 3, 0},
        {"500", FakeHttpServer::Response::json(500, R"({"code": 1, "message": "x"})"), 3, 0},
    };
    AuthRouter router;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies to a single request, so each row gets its own answer from the same router.
        api.overrideOnce("POST", "oauth/login", c.response);
        LogCapture log;
        RoutedOutcome<LoginResponse> outcome;
        router.login(LoginRequest::withEmail("-", "d", "s", "c", "S256", "EUR", "e", "p"), outcome.callback());
        ASSERT_TRUE(outcome.wait());
        const Result<LoginResponse, Error>& result = *outcome.result;
        // One such line is logged for every answer, successes included; there the number after the
        // colon is 0, Qt's NoError.
        EXPECT_EQ(log.count("Network error?: "), 1);
        switch (c.kind) {
        case 0:
            ASSERT_TRUE(result.value);
            EXPECT_FALSE(result.error);
            EXPECT_EQ(result.value->code(), "");
            EXPECT_EQ(log.count("Network error?: 0"), 1);
            break;
        case 1: {
            // The cast yields null for another error class, and the ASSERT after it stops before
            // the code is read.
            const auto error = std::dynamic_pointer_cast<ServerError>(result.error);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.code);
            break;
        }
        case 2:
            EXPECT_TRUE(std::dynamic_pointer_cast<ParsingError>(result.error));
            break;
        default:
            EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(result.error));
            break;
        }
        EXPECT_EQ(outcome.calls, 1);
    }

    // Any body of a success gives a Unit where no value is read.
    api.overrideOnce("POST", "oauth/password", FakeHttpServer::Response::text(200, "whatever"));
    RoutedOutcome<Unit> reset;
    router.resetPassword(std::make_shared<ResetPasswordRequest>("a@b.example"), reset.callback());
    ASSERT_TRUE(reset.wait());
    EXPECT_TRUE(reset.result->value);
}

TEST_F(RouterTest, NoCallbackOnceTheHolderIsGone)
{
    FakeHttpServer::Response slow = FakeHttpServer::Response::json(200, "{}");
    // Long enough for the router to be destroyed while its answer is still pending.
    slow.delayMs = 150;
    // Stays in force for later requests, so the second signup below gets the slow answer too.
    api.setOverride("POST", "oauth/signup", slow);
    int calls = 0;
    {
        AuthRouter router;
        router.signup(std::make_shared<SignupRequest>("a@b.example", "pw", "-", "EUR"),
                      [&calls](Result<Unit, Error>) { ++calls; });
        // Makes sure that the request has reached the server. Otherwise the router might go before
        // anything was sent, and the test would show nothing about a late answer.
        ASSERT_TRUE(api.waitForRequests(1));
    }
    test::settle();
    // Twice the delay of 150 ms, so the answer would have arrived by now if anything were still
    // listening for it.
    QTest::qWait(300);
    EXPECT_EQ(calls, 0);

    // A callback that destroys its own holder.
    auto router = std::make_unique<AuthRouter>();
    // The reset destroys the router while its own callback runs, so the code that invokes a
    // callback must not touch the router afterwards.
    router->signup(std::make_shared<SignupRequest>("a@b.example", "pw", "-", "EUR"), [&](Result<Unit, Error> r) {
        ++calls;
        EXPECT_TRUE(r.value);
        router.reset();
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    test::settle();
    EXPECT_FALSE(router);
}

TEST_F(RouterTest, SilenceEndsInANetworkErrorAfterTheTransferTimeOut)
{
    Router::setTransferTimeoutForTesting(200);
    // The server takes the request and stays silent, so only the shortened timeout of 200 ms can
    // end it.
    api.setOverride("POST", "oauth/password", FakeHttpServer::Response::hang());
    AuthRouter router;
    RoutedOutcome<Unit> outcome;
    router.resetPassword(std::make_shared<ResetPasswordRequest>("a@b.example"), outcome.callback());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(outcome.result->error));
    EXPECT_EQ(outcome.calls, 1);
}

// The transfer time-out only notices silence: a server that keeps sending a
// byte now and then is stopped by the deadline of the whole request.
TEST_F(RouterTest, ADrippingAnswerEndsInANetworkErrorAtTheDeadline)
{
    signIn();
    setRequestDeadlineForTesting(300);
    // The body has a little over 400 bytes; at 20 ms for each it would take more than 8 s. The
    // gaps are too short to count as silence, which leaves the deadline of 300 ms to end the
    // request.
    FakeHttpServer::Response drip =
        FakeHttpServer::Response::json(200, R"({"id": "u-1", "email": ")" + QByteArray(400, 'a') + R"("})");
    drip.dripMs = 20;
    api.overrideOnce("GET", "me", drip);
    UserRouter router;
    RoutedOutcome<UserDataModel> outcome;
    QElapsedTimer clock;
    clock.start();
    router.getUser(outcome.callback());
    ASSERT_TRUE(outcome.wait());
    setRequestDeadlineForTesting(0);
    EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(outcome.result->error));
    // Well before the last byte (8 s away) would have come.
    EXPECT_LT(clock.elapsed(), 4000);
    // Stopping the transfer could report the same request a second time; the settle lets such a
    // call arrive before the count is checked.
    test::settle();
    EXPECT_EQ(outcome.calls, 1);
}

// However its bytes come: with a length announced, or chunked without one as
// fast as the program takes them, in which case it takes little more than the
// cap before it stops.
TEST_F(RouterTest, AnAnswerPastTheCapIsAbandonedAsAServerError)
{
    FakeHttpServer::Response flood = FakeHttpServer::Response::json(200, {});
    // Far more than the cap, so a router that read to the end would take in 64 times the permitted
    // amount.
    flood.floodBytes = 64 * kMaxAnswerBytes;
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        bool value;
    };
    // The cap itself is still allowed, and one byte more is not. The blanks are no JSON, yet the
    // first row gives a value because responses are read leniently. The 401 row must give a
    // ServerError, whereas a short unreadable 401 gives a ParsingError, so size takes precedence
    // over content.
    const Case cases[] = {
        {"200 at the cap", FakeHttpServer::Response::json(200, QByteArray(kMaxAnswerBytes, ' ')), true},
        {"200 past the cap", FakeHttpServer::Response::json(200, QByteArray(kMaxAnswerBytes + 1, ' ')), false},
        {"401 past the cap", FakeHttpServer::Response::json(401, QByteArray(kMaxAnswerBytes + 1, ' ')), false},
        {"200 flooded without a length", flood, false},
    };
    AuthRouter router;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.overrideOnce("POST", "oauth/login", c.response);
        RoutedOutcome<LoginResponse> outcome;
        router.login(LoginRequest::withEmail("-", "d", "s", "c", "S256", "EUR", "e", "p"), outcome.callback());
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(bool(outcome.result->value), c.value);
        if (!c.value) {
            EXPECT_TRUE(std::dynamic_pointer_cast<ServerError>(outcome.result->error));
        }
        test::settle();
        EXPECT_EQ(outcome.calls, 1);
    }
    // Measured at the sending side: it shows that the router stopped taking data instead of
    // reading everything and discarding it.
    EXPECT_LT(api.http().floodBytesTaken(), test::kFloodTakenBound);
}

TEST_F(RouterTest, ARedirectToAnotherHostIsNotFollowedWithTheBearer)
{
    // Signed in, so that the request for "me" carries a bearer token that a followed redirect
    // could pass on.
    signIn();
    FakeHttpServer other;
    ASSERT_TRUE(other.start());
    // "localhost" is another origin than 127.0.0.1.
    FakeHttpServer::Response away;
    away.status = 302;
    // The redirect names the second server's real port, so a router that followed it would leave a
    // recorded request there.
    away.headers.append({"Location", QStringLiteral("http://localhost:%1/steal").arg(other.port()).toLatin1()});
    api.overrideOnce("GET", "me", away);
    UserRouter router;
    RoutedOutcome<UserDataModel> outcome;
    router.getUser(outcome.callback());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.result->error);
    // Gives a followed redirect the chance to arrive, so that the count of 0 below means
    // something.
    test::settle();
    EXPECT_EQ(other.requestCount(), 0);
}

} // namespace
} // namespace torvane
