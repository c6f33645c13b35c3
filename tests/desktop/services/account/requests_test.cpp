// The web API's requests byte for byte, the encoding of form bodies and
// queries, and the lenient reading of the answers.
#include "fakeapiserver.h"
#include "services/account/getuserrequest.h"
#include "services/account/lifecyclerequest.h"
#include "services/account/lifecycleresponse.h"
#include "services/account/loginrequest.h"
#include "services/account/loginresponse.h"
#include "services/account/logoutrequest.h"
#include "services/account/removeuserrequest.h"
#include "services/account/resetpasswordrequest.h"
#include "services/account/signuprequest.h"
#include "services/account/tokenrequest.h"
#include "services/account/tokenresponse.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace torvane {
namespace {

// Builds each request object and compares its method, content type, path and body with literal
// text, without any network. Form bodies and queries are then decoded the way a server would do
// it, to show that special characters survive the encoding. The last test feeds broken and valid
// JSON to the response classes, whose fromJson returns an object in every case and leaves unusable
// fields at their defaults.
struct RequestCase {
    const char* name;
    std::shared_ptr<IRequest> request;
    HttpMethod method;
    const char* contentType;
    const char* path;
    const char* body;
};

TEST(Requests, MethodContentTypePathAndBodyOfEveryRequest)
{
    const char* json = "application/json";
    const char* form = "application/x-www-form-urlencoded";
    // JSON bodies are compared as text, so key order, the indent of four blanks and the final
    // newline all count. Keys are sorted, which is why apple_id_token comes before client_id while
    // google_id_token comes after currency_code. An empty currency code is still sent as a key.
    // Form items keep a fixed order that is not alphabetical. Paths have no leading slash, and the
    // life cycle query is part of the path.
    const RequestCase cases[] = {
        {"e-mail login", LoginRequest::withEmail("-", "dev-1", "st-1", "chal", "S256", "EUR", "a@b.example", "pw"),
         HttpMethod::POST, json, "oauth/login",
         "{\n"
         "    \"client_id\": \"dev-1\",\n"
         "    \"code_challenge\": \"chal\",\n"
         "    \"code_challenge_method\": \"S256\",\n"
         "    \"currency_code\": \"EUR\",\n"
         "    \"email\": \"a@b.example\",\n"
         "    \"password\": \"pw\",\n"
         "    \"state\": \"st-1\",\n"
         "    \"user_id\": \"-\"\n"
         "}\n"},
        {"Google login", LoginRequest::withGoogle("-", "dev-1", "st-1", "chal", "S256", "", "gid", "n1"),
         HttpMethod::POST, json, "oauth/login",
         "{\n"
         "    \"client_id\": \"dev-1\",\n"
         "    \"code_challenge\": \"chal\",\n"
         "    \"code_challenge_method\": \"S256\",\n"
         "    \"currency_code\": \"\",\n"
         "    \"google_id_token\": \"gid\",\n"
         "    \"nonce\": \"n1\",\n"
         "    \"state\": \"st-1\",\n"
         "    \"user_id\": \"-\"\n"
         "}\n"},
        {"Apple login", LoginRequest::withApple("-", "dev-1", "st-1", "chal", "S256", "SEK", "aid", "n2"),
         HttpMethod::POST, json, "oauth/login",
         "{\n"
         "    \"apple_id_token\": \"aid\",\n"
         "    \"client_id\": \"dev-1\",\n"
         "    \"code_challenge\": \"chal\",\n"
         "    \"code_challenge_method\": \"S256\",\n"
         "    \"currency_code\": \"SEK\",\n"
         "    \"nonce\": \"n2\",\n"
         "    \"state\": \"st-1\",\n"
         "    \"user_id\": \"-\"\n"
         "}\n"},
        {"code grant", TokenRequest::authorizationCode("dev-1", "c0de", "v3rifier"), HttpMethod::POST, form,
         "oauth/token", "client_id=dev-1&grant_type=authorization_code&code=c0de&code_verifier=v3rifier"},
        {"refresh grant", TokenRequest::refresh("dev-1", "rt"), HttpMethod::POST, form, "oauth/token",
         "client_id=dev-1&grant_type=refresh_token&refresh_token=rt"},
        {"sign-up", std::make_shared<SignupRequest>("a@b.example", "secret1!", "-", "EUR"), HttpMethod::POST, json,
         "oauth/signup",
         "{\n"
         "    \"currency_code\": \"EUR\",\n"
         "    \"email\": \"a@b.example\",\n"
         "    \"password\": \"secret1!\",\n"
         "    \"user_id\": \"-\"\n"
         "}\n"},
        {"reset", std::make_shared<ResetPasswordRequest>("a@b.example"), HttpMethod::POST, json, "oauth/password",
         "{\n    \"email\": \"a@b.example\"\n}\n"},
        {"logout", std::make_shared<LogoutRequest>("rt"), HttpMethod::POST, json, "me/logout",
         "{\n    \"refreshToken\": \"rt\"\n}\n"},
        {"get user", std::make_shared<GetUserRequest>(), HttpMethod::GET, json, "me", ""},
        {"remove user", std::make_shared<RemoveUserRequest>(), HttpMethod::DELETE, json, "me", ""},
        {"life cycle", std::make_shared<LifeCycleRequest>("debian", "12", "qt", "5.4.0"), HttpMethod::GET, form,
         "app/lifecycle?os_name=debian&os_version=12&app_platform=qt&app_version=5.4.0", ""},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request->method(), c.method);
        EXPECT_EQ(c.request->contentType(), QString::fromLatin1(c.contentType));
        EXPECT_EQ(c.request->path(), QString::fromLatin1(c.path));
        EXPECT_EQ(c.request->body(), QByteArray(c.body));
        // A request object can be asked for its body more than once and must not use it up.
        EXPECT_EQ(c.request->body(), c.request->body()) << "built afresh each time, alike";
    }
}

TEST(Requests, HttpMethodValues)
{
    // The numbers are pinned, so reordering the enumerators or inserting one in between fails
    // here.
    EXPECT_EQ(static_cast<int>(HttpMethod::GET), 0);
    EXPECT_EQ(static_cast<int>(HttpMethod::POST), 1);
    EXPECT_EQ(static_cast<int>(HttpMethod::DELETE), 2);
}

TEST(Requests, LoginKeepsItsState)
{
    // The state stays readable on the request after construction, with its upper and lower case
    // intact.
    EXPECT_EQ(LoginRequest::withEmail("-", "d", "State-Xy", "c", "S256", "EUR", "e", "p")->state(), "State-Xy");
}

// What a server makes of a form: '+' is a blank, %XX is the byte.
QString decodedFormValue(const QByteArray& form, const QString& key)
{
    // The marker tells an absent key from one that is present with an empty value.
    return test::FakeApiServer::decodeForm(form).value(key, QStringLiteral("<missing>"));
}

TEST(Requests, FormValuesComeBackUnchangedThroughAFormDecoder)
{
    // Each value breaks a different shortcut: a bare '+' would return as a blank, a bare '&' would
    // start a second grant_type item, and an unescaped "%41%2B" would return as "A+".
    for (const QString& value : {QStringLiteral("a+b/c=="), QStringLiteral("x&grant_type=password"),
                                 QStringLiteral("with blank"), QStringLiteral("ä~-._"), QStringLiteral("%41%2B")}) {
        SCOPED_TRACE(value.toStdString());
        const QByteArray code = TokenRequest::authorizationCode("dev", value, value + "v")->body();
        EXPECT_EQ(decodedFormValue(code, "code"), value);
        EXPECT_EQ(decodedFormValue(code, "code_verifier"), value + "v");
        EXPECT_EQ(decodedFormValue(code, "grant_type"), "authorization_code") << "no foreign item";
        // Four items need three separators. With "x&grant_type=password" left unescaped, the code
        // and the verifier would each add one and the count would be 5.
        EXPECT_EQ(code.count('&'), 3);
        const QByteArray refresh = TokenRequest::refresh(value, value)->body();
        EXPECT_EQ(decodedFormValue(refresh, "refresh_token"), value);
        EXPECT_EQ(decodedFormValue(refresh, "client_id"), value);

        const QString path = LifeCycleRequest(value, "12", "qt", "5.4.0").path();
        // Percent-encoded text is pure ASCII, so the conversion to Latin-1 loses nothing.
        const QByteArray query = path.mid(path.indexOf('?') + 1).toLatin1();
        EXPECT_EQ(decodedFormValue(query, "os_name"), value);
        // QUrlQuery does not read '+' as a blank, unlike the form decoder above. A blank therefore
        // has to be sent as %20 to satisfy both.
        EXPECT_EQ(QUrlQuery(query).queryItemValue("os_name", QUrl::FullyDecoded), value) << "as Qt reads a query";
    }
}

TEST(Responses, ReadLenientlyAndNeverFail)
{
    struct Case {
        const char* body;
        const char* accessToken;
        const char* tokenType;
        int expiresIn;
    };
    // Fields are judged one by one: "expires_in" as text gives 0 while the access token beside it
    // is kept. A number must be whole and fit an int, so 3600.0 gives 3600, but 3600.5 and 1e12
    // give 0. A negative number passes unchanged, so -5 reaches the caller.
    for (const Case& c : {
             Case{"", "", "", 0},
             Case{"not json", "", "", 0},
             Case{"[1, 2]", "", "", 0},
             Case{R"({"access_token": 5, "token_type": true, "expires_in": null})", "", "", 0},
             Case{R"({"access_token": "at", "token_type": "Bearer", "expires_in": 3600})", "at", "Bearer", 3600},
             Case{R"({"access_token": "at", "expires_in": "3600"})", "at", "", 0},
             Case{R"({"expires_in": 3600.0})", "", "", 3600},
             Case{R"({"expires_in": 3600.5})", "", "", 0},
             Case{R"({"expires_in": 1e12})", "", "", 0},
             Case{R"({"expires_in": -5})", "", "", -5},
         }) {
        SCOPED_TRACE(c.body);
        const auto token = TokenResponse::fromJson(c.body);
        // Even an empty body gives an object, so callers have to look at the fields to learn
        // whether the answer was usable.
        ASSERT_TRUE(token);
        EXPECT_EQ(token->accessToken(), c.accessToken);
        EXPECT_EQ(token->tokenType(), c.tokenType);
        EXPECT_EQ(token->expiresIn(), c.expiresIn);
        EXPECT_EQ(token->refreshToken(), "");
    }
    const auto full = TokenResponse::fromJson(R"({"refresh_token": "rt"})");
    EXPECT_EQ(full->refreshToken(), "rt");

    // The last body is a valid object whose fields have the wrong types; it reads the same as no
    // JSON at all.
    for (const char* body : {"", "<html>", "[]", R"({"code": 1, "state": false})"}) {
        const auto login = LoginResponse::fromJson(body);
        ASSERT_TRUE(login);
        EXPECT_EQ(login->code(), "");
        EXPECT_EQ(login->state(), "");
        const auto lifeCycle = LifeCycleResponse::fromJson(body);
        ASSERT_TRUE(lifeCycle);
        EXPECT_EQ(lifeCycle->lifeCycle(), "");
    }
    const auto login = LoginResponse::fromJson(R"({"code": "c", "state": "s"})");
    EXPECT_EQ(login->code(), "c");
    EXPECT_EQ(login->state(), "s");
    // The JSON keys use underscores, life_cycle and latest_version, unlike the accessor names.
    const auto lifeCycle = LifeCycleResponse::fromJson(R"({"life_cycle": "up-to-date", "latest_version": "5.4.0"})");
    EXPECT_EQ(lifeCycle->lifeCycle(), "up-to-date");
    EXPECT_EQ(lifeCycle->latestVersion(), "5.4.0");
}

} // namespace
} // namespace torvane
