// The authentication controller end to end against the fake web API, which
// checks the login's members, the proof key (S256 of a verifier of 43 to 128
// characters) and the echoed state.
#include "accountserverfixture.h"
#include "fakesecretstore.h"
#include "qstringprinter.h"
#include "services/account/authcontroller.h"
#include "services/account/errors/networkerror.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/ratelimiter.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;
using test::FakeHttpServer;
using test::waitUntil;

using Outcome = std::optional<Result<Unit, Error>>;

// Sign-in steps run asynchronously: a test hands the controller a callback made by into(), then
// wait() runs until that callback has filled the Outcome. An Outcome without a value means "not
// called back yet", which is different from a result that carries an error.
class AuthControllerTest : public test::AccountServerTest {
protected:
    void SetUp() override
    {
        AccountServerTest::SetUp();
        // The limiter is reached through a free function and not owned by the fixture, so what
        // earlier tests used up is reset here before a controller sends user requests.
        userDataRateLimiter().reset(kRateLimiterAll);
        controller = std::make_shared<AuthController>();
    }

    // The callback keeps a reference, so the Outcome must live until the call has ended; the tests
    // wait for it in the same scope. A second call would overwrite the first result.
    AuthController::Callback into(Outcome& outcome)
    {
        return [&outcome](Result<Unit, Error> result) { outcome = std::move(result); };
    }
    // Returns false when nothing has arrived within 8 seconds. Callers wrap it in ASSERT_TRUE
    // because the lines that follow dereference the outcome.
    static bool wait(const Outcome& outcome)
    {
        return waitUntil([&] { return outcome.has_value(); }, 8000);
    }
    // Works for an outcome that is still empty or a success too, so it can be streamed into a
    // failure message without a check beforehand.
    static std::string message(const Outcome& outcome)
    {
        return outcome && outcome->error ? outcome->error->message() : std::string("<no error>");
    }
    static std::string text(int id) { return torvane::tr(id).toStdString(); }
    // The index counts the login requests the server has recorded in this test, oldest first. If
    // there is no such request, value() gives a default one and the body parses to an empty
    // object, so the checks fail on missing members and nothing crashes.
    QJsonObject loginBody(int index = 0) const
    {
        return QJsonDocument::fromJson(api.requests("POST", "oauth/login").value(index).body).object();
    }

    std::shared_ptr<AuthController> controller;
};

TEST_F(AuthControllerTest, EmailSignInEndToEnd)
{
    Outcome outcome;
    controller->loginWithEmail("ann@example.org", "pw", into(outcome));
    ASSERT_TRUE(wait(outcome));
    EXPECT_TRUE(outcome->value) << message(outcome);
    // The server notes a breach of the login contract here and does not necessarily refuse the
    // request, so a successful outcome alone would not show that the proof key and the members
    // were right.
    EXPECT_TRUE(api.contractErrors().isEmpty()) << api.contractErrors().join("; ").toStdString();

    const QJsonObject body = loginBody();
    EXPECT_EQ(body.value("user_id").toString(), "-");
    EXPECT_EQ(body.value("client_id").toString(), deviceUuid());
    EXPECT_EQ(body.value("currency_code").toString(), currencySymbol());
    EXPECT_EQ(body.value("email").toString(), "ann@example.org");
    EXPECT_EQ(body.value("password").toString(), "pw");
    EXPECT_FALSE(body.contains("nonce"));

    std::vector<QByteArray> order;
    for (const auto& request : api.requests())
        order.push_back(request.method + ' ' + request.path());
    // The whole list is compared, so a repeated or additional request fails as well as a wrong
    // order. The user request comes last, once the token step has answered.
    EXPECT_EQ(order, (std::vector<QByteArray>{"POST /oauth/login", "POST /oauth/token", "GET /me"}));
    EXPECT_EQ(storedAccessToken(), api.currentAccessToken());
    EXPECT_EQ(storedRefreshToken(), api.lastRefreshToken());
    const auto user = UserDao::instance()->load();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id(), "u-1");
    EXPECT_EQ(LocalSettings::instance()->email(), "ann@example.org");
}

// Both providers take the same road and differ in the member that carries the token. Each case
// also checks that the other provider's member and the e-mail members are absent, not merely
// empty.
TEST_F(AuthControllerTest, GoogleAndAppleSendTheirTokenAndNonceOnly)
{
    struct Case {
        const char* name;
        std::function<void(AuthController&, AuthController::Callback)> start;
        const char* tokenKey;
        const char* otherKey;
    };
    const Case cases[] = {
        {"Google", [](AuthController& c, auto cb) { c.loginWithGoogle("gid", "nonce-1", cb); }, "google_id_token",
         "apple_id_token"},
        {"Apple", [](AuthController& c, auto cb) { c.loginWithApple("aid", "nonce-1", cb); }, "apple_id_token",
         "google_id_token"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        c.start(*controller, into(outcome));
        ASSERT_TRUE(wait(outcome));
        EXPECT_TRUE(outcome->value) << message(outcome);
        // The server keeps the requests of both cases, so the index moves on: Google reads login
        // 0, Apple login 1.
        const QJsonObject body = loginBody(index++);
        EXPECT_FALSE(body.value(c.tokenKey).toString().isEmpty());
        EXPECT_EQ(body.value("nonce").toString(), "nonce-1");
        EXPECT_FALSE(body.contains(c.otherKey));
        EXPECT_FALSE(body.contains("email"));
        EXPECT_FALSE(body.contains("password"));
        EXPECT_EQ(LocalSettings::instance()->email(), "") << "no e-mail stored";
    }
    EXPECT_TRUE(api.contractErrors().isEmpty());
}

// The first change swaps the last character: a state ending in 0 gets a 1, one with another ending
// gets a 0, so it differs in exactly one place. The second changes nothing but the case of
// letters, which a comparison that ignores case would let through.
TEST_F(AuthControllerTest, AStateThatDiffersInAnyCharacterIsAMismatch)
{
    const std::function<QString(const QString&)> changes[] = {
        [](const QString& state) { return state.left(state.size() - 1) + (state.endsWith('0') ? "1" : "0"); },
        [](const QString& state) { return state.toUpper(); },
    };
    for (const auto& change : changes) {
        api.setStateTransform(change);
        // A fresh capture for each change keeps the expected count at 1 and not a running total.
        LogCapture log;
        Outcome outcome;
        controller->loginWithEmail("ann@example.org", "pw", into(outcome));
        ASSERT_TRUE(wait(outcome));
        EXPECT_EQ(message(outcome), text(TXT_Error_unknown));
        EXPECT_EQ(log.count("State mismatch"), 1);
    }
    // Counted over both changes: a mismatch ends the sign-in before the code is exchanged, so no
    // tokens are requested and no user is stored.
    EXPECT_EQ(api.count("POST", "oauth/token"), 0);
    EXPECT_FALSE(UserDao::instance()->load());
}

// A refused login tells the user what to do: code 122 means the account is not activated, while
// another code or an unreadable 400 means checking the credentials. A 500 on login becomes a
// network error. In the token step, 401 and 500 alike end in the unknown-error text, since the
// credentials were already accepted.
TEST_F(AuthControllerTest, FailuresMapToTheCallersTexts)
{
    struct Case {
        const char* name;
        const char* path;
        FakeHttpServer::Response response;
        std::string expected;
        const char* stepLine;
    };
    // Only the start of the message; details may follow the double colon, which is why the cases
    // are compared by prefix.
    const std::string network = "Network error - Request to server failed :: ";
    const Case cases[] = {
        {"not activated", "oauth/login", FakeHttpServer::Response::json(401, R"({"code": 122, "message": "x"})"),
         text(TXT_Error_not_activated), "Failed to login: "},
        {"other code", "oauth/login", FakeHttpServer::Response::json(401, R"({"code": 7, "message": "x"})"),
         text(TXT_Error_check_credentials), "Failed to login: "},
        {"OAuth body", "oauth/login",
         FakeHttpServer::Response::json(400, R"({"error": "invalid_request", "error_description": "x"})"),
         text(TXT_Error_check_credentials), "Failed to login: "},
        {"garbled 400", "oauth/login", FakeHttpServer::Response::text(400, "<html>"), text(TXT_Error_check_credentials),
         "Failed to login: "},
        {"500 on login", "oauth/login", FakeHttpServer::Response::json(500, "{}"), network, "Failed to login: "},
        {"token 401", "oauth/token", FakeHttpServer::Response::json(401, R"({"code": 121, "message": "x"})"),
         text(TXT_Error_unknown), "Failed to fetch tokens: "},
        {"token 500", "oauth/token", FakeHttpServer::Response::json(500, "{}"), text(TXT_Error_unknown),
         "Failed to fetch tokens: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The override answers one request and is then used up, so a case leaves nothing behind
        // for the next one.
        api.overrideOnce("POST", c.path, c.response);
        LogCapture log;
        Outcome outcome;
        controller->loginWithEmail("ann@example.org", "pw", into(outcome));
        ASSERT_TRUE(wait(outcome));
        // rfind with position 0 can match at the very start only, which makes this a starts-with
        // test.
        EXPECT_EQ(message(outcome).rfind(c.expected, 0), 0u) << message(outcome);
        if (c.expected == network) {
            EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(outcome->error));
        }
        EXPECT_EQ(log.count(c.stepLine), 1);
        // A failure leaves two lines: one from the step that failed and one for the sign-in as a
        // whole, which ends with the message the caller got.
        EXPECT_EQ(log.count("Failed to login with email: " + message(outcome)), 1);
        EXPECT_EQ(LocalSettings::instance()->email(), "");
    }
}

// A sign-in that fails after the token step, at the user request (an error,
// or no answer within the deadline), keeps no login: no refresh token in the
// keyring or, without one, in the local file, no notice of a login kept in a
// file, and the next start finds nobody signed in.
TEST_F(AuthControllerTest, ASignInThatFailsAfterTheTokensKeepsNoLogin)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response me;
        int deadlineMs;
        bool keyring;
    };
    // The first case fails by the server's own answer. The second gets none, so it ends through
    // the 300 ms deadline.
    const Case cases[] = {
        {"the user request fails, with a keyring", FakeHttpServer::Response::json(500, "{}"), 0, true},
        {"the user request gets no answer in time, without a keyring", FakeHttpServer::Response::hang(), 300, false},
    };
    const auto keyring = test::FakeSecretStore::processState();
    // Writes still queued from before are finished first; otherwise they could change the write
    // count or bring up a notice in the middle of a case.
    ASSERT_TRUE(LocalSettings::instance()->finishPendingWrites(5000));
    int notices = 0;
    LocalSettings::setNoKeyringHandler([&notices] { ++notices; });
    // Whatever happens, the handler and the keyring are put back.
    struct Restore {
        std::shared_ptr<test::FakeSecretStore::State> keyring;
        // A destructor does this because a failed ASSERT leaves the test early. It is declared
        // after notices, so it runs first and the handler is gone before the counter it refers to.
        ~Restore()
        {
            LocalSettings::setNoKeyringHandler({});
            keyring->available = true;
        }
    } restore{keyring};
    // A notice left by an earlier test is none of this one's.
    notices = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRequestDeadlineForTesting(c.deadlineMs);
        keyring->available = c.keyring;
        api.overrideOnce("GET", "me", c.me);
        // The server and the keyring count across the cases, so each case compares with the
        // numbers taken just before it.
        const int tokensBefore = api.count("POST", "oauth/token");
        const int usersBefore = api.count("GET", "me");
        const int writesBefore = keyring->writes;
        Outcome outcome;
        controller->loginWithEmail("ann@example.org", "pw", into(outcome));
        ASSERT_TRUE(wait(outcome));
        EXPECT_TRUE(outcome->error);
        EXPECT_EQ(api.count("POST", "oauth/token"), tokensBefore + 1) << "the token step went through";
        // Together with the token count this shows that the sign-in got as far as the user
        // request, and that the failure is not an earlier one with the same outward result.
        EXPECT_EQ(api.count("GET", "me"), usersBefore + 1);
        // Queued writes are carried out and late events delivered before the stores are read, so a
        // token saved with a delay would still be found.
        EXPECT_TRUE(LocalSettings::instance()->finishPendingWrites(5000));
        test::settle();
        EXPECT_EQ(storedRefreshToken(), "");
        EXPECT_EQ(storedAccessToken(), "");
        // An unchanged count is stricter than an empty token: a token written and then removed
        // again would raise it.
        EXPECT_EQ(keyring->writes, writesBefore);
        EXPECT_EQ(notices, 0);
        // The next start reads the keyring and the file afresh.
        const auto next = LocalSettings::create([keyring] { return std::make_unique<test::FakeSecretStore>(keyring); });
        // The token is loaded asynchronously. Without this wait an empty token could just mean
        // that the keyring has not been read yet.
        ASSERT_TRUE(waitUntil([&] { return next->isRefreshTokenLoaded(); }));
        EXPECT_EQ(next->refreshToken(), "");
        EXPECT_FALSE(UserDao::instance()->load());
        EXPECT_EQ(LocalSettings::instance()->email(), "");
        // Put back only after the new settings have loaded, so that in the second case the next
        // start finds no keyring either.
        keyring->available = true;
    }
}

TEST_F(AuthControllerTest, SilentSignIn)
{
    // Once the keyring has been read, "no token" is known at once.
    ASSERT_TRUE(waitUntil([] { return LocalSettings::instance()->isRefreshTokenLoaded(); }));
    LogCapture log;
    Outcome none;
    controller->login(into(none));
    // No waiting here: with the token known to be absent, the callback has to run inside login()
    // itself.
    ASSERT_TRUE(none.has_value()) << "at once";
    EXPECT_EQ(message(none), "No refresh token");
    // Gives a request sent by mistake the time to arrive before the count is compared with 0.
    test::settle();
    EXPECT_EQ(api.requestCount(), 0);

    storeKnownRefreshToken();
    Outcome ok;
    controller->login(into(ok));
    ASSERT_TRUE(wait(ok));
    EXPECT_TRUE(ok->value) << message(ok);
    EXPECT_EQ(api.count("POST", "oauth/token"), 1);
    EXPECT_EQ(api.count("GET", "me"), 1);
    EXPECT_TRUE(UserDao::instance()->load());
    for (const char* line : {"Failed to login", "Failed to fetch tokens: ", "State mismatch"})
        EXPECT_EQ(log.count(line), 0) << "the controller logs nothing on this road";

    // Here the server's own message reaches the caller, unlike an e-mail sign-in, where a 401 in
    // the token step becomes the unknown-error text. The refusal also clears both tokens and the
    // stored user.
    api.overrideOnce("POST", "oauth/token", FakeHttpServer::Response::json(401, R"({"code": 121, "message": "Gone"})"));
    Outcome refused;
    controller->login(into(refused));
    ASSERT_TRUE(wait(refused));
    EXPECT_EQ(message(refused), "Gone");
    EXPECT_EQ(storedRefreshToken(), "");
    EXPECT_EQ(storedAccessToken(), "");
    EXPECT_FALSE(UserDao::instance()->load());
}

// A server answer of 200, 400, 401 or 403 counts as success whatever its body says, even "Taken".
// 409 and 500 are reported, as a NetworkError. Sign-up and password reset follow the same table.
TEST_F(AuthControllerTest, SignUpAndResetReportOnlyNetworkFailures)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        bool fails;
    };
    const Case cases[] = {
        {"200", FakeHttpServer::Response::json(200, "{}"), false},
        {"400 own", FakeHttpServer::Response::json(400, R"({"code": 5, "message": "Taken"})"), false},
        {"400 OAuth", FakeHttpServer::Response::json(400, R"({"error": "e", "error_description": "d"})"), false},
        {"400 garbled", FakeHttpServer::Response::text(400, "x"), false},
        {"401", FakeHttpServer::Response::json(401, R"({"code": 5, "message": "x"})"), false},
        {"403", FakeHttpServer::Response::json(403, R"({"code": 5, "message": "x"})"), false},
        {"409", FakeHttpServer::Response::json(409, "{}"), true},
        {"500", FakeHttpServer::Response::json(500, "{}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each pass, so the address found after the call was stored by this pass and
        // not by the one before.
        LocalSettings::instance()->setEmail(QString());
        api.overrideOnce("POST", "oauth/signup", c.response);
        Outcome signup;
        controller->signupWithEmail("new@example.org", "password1", into(signup));
        EXPECT_EQ(LocalSettings::instance()->email(), "new@example.org") << "stored before the request leaves";
        ASSERT_TRUE(wait(signup));
        EXPECT_EQ(signup->error != nullptr, c.fails) << message(signup);
        if (c.fails) {
            EXPECT_TRUE(std::dynamic_pointer_cast<NetworkError>(signup->error));
        }

        api.overrideOnce("POST", "oauth/password", c.response);
        Outcome reset;
        controller->resetPassword("new@example.org", into(reset));
        ASSERT_TRUE(wait(reset));
        EXPECT_EQ(reset->error != nullptr, c.fails) << message(reset);
    }
    const QJsonObject body = QJsonDocument::fromJson(api.requests("POST", "oauth/signup").value(0).body).object();
    EXPECT_EQ(body.value("user_id").toString(), "-");
    EXPECT_EQ(body.value("password").toString(), "password1");
}

TEST_F(AuthControllerTest, SignOutAndRemovalForgetEverythingOnlyOnSuccess)
{
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "logout");
        signIn();
        LocalSettings::instance()->setEmail("ann@example.org");
        // Each pass has its own controller, made after signIn(), because the pass before it ended
        // by forgetting the device id.
        auto local = std::make_shared<AuthController>();
        const QString deviceId = deviceUuid();

        if (remove) {
            // The single 500 is spent on the first attempt; the removal further down gets the
            // server's normal answer and succeeds.
            api.overrideOnce("DELETE", "me", FakeHttpServer::Response::json(500, "{}"));
            Outcome failed;
            local->removeAccount(into(failed));
            ASSERT_TRUE(wait(failed));
            EXPECT_TRUE(failed->error);
            EXPECT_EQ(LocalSettings::instance()->email(), "ann@example.org") << "a failed removal changes nothing";
            EXPECT_FALSE(storedRefreshToken().isEmpty());
            EXPECT_EQ(deviceUuid(), deviceId);
        }

        Outcome outcome;
        if (remove)
            local->removeAccount(into(outcome));
        else
            local->logout(into(outcome));
        ASSERT_TRUE(wait(outcome));
        EXPECT_TRUE(outcome->value) << message(outcome);
        EXPECT_EQ(LocalSettings::instance()->email(), "");
        EXPECT_EQ(storedRefreshToken(), "");
        EXPECT_EQ(storedAccessToken(), "");
        EXPECT_EQ(LocalSettings::instance()->deviceUuid(), "") << "the device id is gone";
        EXPECT_NE(deviceUuid(), deviceId) << "a controller made afterwards gets a new one";
    }
}

// Each case destroys the controller while one request is under way. The reply then arrives with
// nobody to report to, and the callback must not run.
TEST_F(AuthControllerTest, NoCallbackOnceTheControllerIsGone)
{
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::function<void(AuthController&, AuthController::Callback)> start;
        bool signedIn;
    };
    const Case cases[] = {
        {"login request", "POST", "oauth/login",
         [](AuthController& c, auto cb) { c.loginWithEmail("a@b.example", "pw", cb); }, false},
        {"token exchange", "POST", "oauth/token", [](AuthController& c, auto cb) { c.loginWithGoogle("gid", "n", cb); },
         false},
        {"silent sign-in", "POST", "oauth/token", [](AuthController& c, auto cb) { c.login(cb); }, true},
        {"reset", "POST", "oauth/password", [](AuthController& c, auto cb) { c.resetPassword("a@b.example", cb); },
         false},
        {"logout", "POST", "me/logout", [](AuthController& c, auto cb) { c.logout(cb); }, true},
        {"remove", "DELETE", "me", [](AuthController& c, auto cb) { c.removeAccount(cb); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            signIn();
        api.clearOverrides();
        // Taken after signIn(), so that requests made by the sign-in itself are not mistaken for
        // the one under test.
        const int before = api.count(c.method, c.path);
        // Delays only the request under test; the steps before it answer at once.
        FakeHttpServer::Response slow = FakeHttpServer::Response::json(200, "{}");
        slow.delayMs = 150;
        api.setOverride(c.method, c.path, slow);
        auto dying = std::make_shared<AuthController>();
        int calls = 0;
        c.start(*dying, [&calls](Result<Unit, Error>) { ++calls; });
        // The controller may go only once the server has the request; destroyed earlier, it might
        // not have sent it, and the case would pass without testing a late reply.
        ASSERT_TRUE(waitUntil([&] { return api.count(c.method, c.path) > before; }));
        dying.reset();
        // Twice the 150 ms delay, so the reply has had time to come in before the calls are
        // counted.
        QTest::qWait(300);
        EXPECT_EQ(calls, 0);
        // setOverride stays in force until it is cleared, unlike overrideOnce, and would slow down
        // the sign-in of the next case.
        api.clearOverrides();
    }
}

TEST_F(AuthControllerTest, FreshProofValuesEveryCall)
{
    std::set<QString> states;
    std::set<QString> verifiers;
    // 43 characters of the URL-safe Base64 alphabet carry 32 bytes without padding: 256 bits at 6
    // per character make 42.7, rounded up. A SHA-256 digest is 32 bytes too, so the challenge has
    // the same shape as the verifier.
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    for (int i = 0; i < 20; ++i) {
        const QString verifier = AuthController::generateCodeVerifier();
        EXPECT_TRUE(alphabet.match(verifier).hasMatch()) << verifier.toStdString();
        EXPECT_TRUE(alphabet.match(AuthController::generateCodeChallenge(verifier)).hasMatch());
        verifiers.insert(verifier);
        states.insert(AuthController::generateState());
    }
    // A set drops duplicates, so a size of 20 means that no value came up twice.
    EXPECT_EQ(verifiers.size(), 20u);
    EXPECT_EQ(states.size(), 20u);

    // The generators alone do not show that a sign-in uses fresh values, so two real logins are
    // compared as the server received them.
    for (int i = 0; i < 2; ++i) {
        Outcome outcome;
        controller->loginWithEmail("ann@example.org", "pw", into(outcome));
        ASSERT_TRUE(wait(outcome));
    }
    EXPECT_NE(loginBody(0).value("state"), loginBody(1).value("state"));
    EXPECT_NE(loginBody(0).value("code_challenge"), loginBody(1).value("code_challenge"));
}

TEST_F(AuthControllerTest, NoSecretReachesTheLog)
{
    // Server-issued values, the password, the ID token and the nonce share one marker, so a single
    // search of the log covers them.
    api.setTokenPrefixes("AT-S3CRET-", "RT-S3CRET-", "CODE-S3CRET-");
    LogCapture log;
    Outcome email;
    controller->loginWithEmail("ann@example.org", "pw-S3CRET", into(email));
    ASSERT_TRUE(wait(email));
    ASSERT_TRUE(email->value);
    Outcome silent;
    controller->login(into(silent));
    ASSERT_TRUE(wait(silent));
    ASSERT_TRUE(silent->value);
    // A failing exchange logs the step, never the values.
    api.overrideOnce("POST", "oauth/token", FakeHttpServer::Response::json(500, "{}"));
    Outcome failing;
    controller->loginWithGoogle("ID-S3CRET", "NONCE-S3CRET", into(failing));
    ASSERT_TRUE(wait(failing));
    Outcome out;
    controller->logout(into(out));
    ASSERT_TRUE(wait(out));
    ASSERT_TRUE(out->value);

    // Verifiers are random and cannot carry the marker, so they are collected from the token
    // requests the server received.
    QStringList verifiers;
    for (const auto& request : api.requests("POST", "oauth/token")) {
        const QString verifier = test::FakeApiServer::decodeForm(request.body).value("code_verifier");
        // The silent sign-in's token request need not carry a verifier. An empty one must be left
        // out: find() reports an empty string as present in any text, so every log line would
        // fail.
        if (!verifier.isEmpty())
            verifiers << verifier;
    }
    // Without a verifier the inner loop below would check nothing and still pass.
    ASSERT_FALSE(verifiers.isEmpty());
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.text.find("S3CRET"), std::string::npos) << entry.text;
        for (const QString& verifier : verifiers)
            EXPECT_EQ(entry.text.find(verifier.toStdString()), std::string::npos) << entry.text;
    }
}

} // namespace
} // namespace torvane
