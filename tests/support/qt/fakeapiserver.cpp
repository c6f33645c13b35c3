/*
 * Plays the account web API over a local HTTP server and points the program's base URL at it. Each
 * request reaches answer(), which tries the one-time overrides, then the fixed ones, then the
 * built-in endpoints. The endpoints share state: login() stores a code with its challenge, token()
 * trades that code or a refresh token for an access token, and me() takes only the latest access
 * token. Requests that break the expected form are answered with 400 and also noted in
 * m_contractErrors, so a test can find them afterwards.
 */
#include "fakeapiserver.h"

#include "services/constants.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace torvane::test {

namespace {

// Gives the form "POST oauth/token" that the override tables are keyed by and answer() compares
// with; the path has no leading slash.
QByteArray key(const QByteArray& method, const QByteArray& path)
{
    return method + ' ' + path;
}

QByteArray pathOf(const FakeHttpServer::Request& request)
{
    QByteArray path = request.path();
    if (path.startsWith('/'))
        path.remove(0, 1);
    return path;
}

FakeHttpServer::Response jsonAnswer(int status, const QJsonObject& object)
{
    return FakeHttpServer::Response::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

FakeApiServer::FakeApiServer(QObject* parent)
    : QObject(parent)
{
    m_http.setLifetime(60000);
    m_http.setMaxRequests(200);
    m_http.setHandler([this](const Request& request) { return answer(request); });
}

FakeApiServer::~FakeApiServer()
{
    // The handler holds this, so the server is stopped before the members it reads are destroyed.
    m_http.stop();
    setApiBaseUrl(QString());
}

bool FakeApiServer::start()
{
    if (!m_http.start())
        return false;
    // The base URL is set only once the server runs; true means that both steps worked.
    return setApiBaseUrl(m_http.url().toString());
}

void FakeApiServer::setOverride(const QByteArray& method, const QByteArray& path, const Response& response)
{
    // A second call for the same method and path replaces the first response, and it stays until
    // clearOverrides().
    m_overrides.insert(key(method, path), response);
}

void FakeApiServer::overrideOnce(const QByteArray& method, const QByteArray& path, const Response& response)
{
    // Responses queue up and are used in order, one per request; after the last, the fixed
    // override or the built-in answer applies again.
    m_onceOverrides[key(method, path)].push_back(response);
}

void FakeApiServer::clearOverrides()
{
    m_overrides.clear();
    m_onceOverrides.clear();
}

void FakeApiServer::setTokenPrefixes(const QString& access, const QString& refresh, const QString& code)
{
    m_accessPrefix = access;
    m_refreshPrefix = refresh;
    m_codePrefix = code;
}

QString FakeApiServer::issueRefreshToken()
{
    // Earlier refresh tokens stay valid beside the new one, and the access token is not touched.
    const QString token = newToken(m_refreshPrefix);
    m_refreshTokens.insert(token);
    m_lastRefreshToken = token;
    return token;
}

QList<FakeApiServer::Request> FakeApiServer::requests(const QByteArray& method, const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& request : m_http.requests()) {
        // The path must be given without its leading slash, or nothing matches.
        if (request.method == method && pathOf(request) == path)
            found.append(request);
    }
    return found;
}

QHash<QString, QString> FakeApiServer::decodeForm(const QByteArray& form)
{
    QHash<QString, QString> items;
    QByteArray text = form;
    // Plus signs become spaces before percent-decoding, so an encoded plus survives: "a%2Bb+c"
    // gives "a+b c".
    text.replace('+', ' ');
    for (const QByteArray& item : text.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        // When a name is repeated the last value wins, so a count of the keys does not show
        // repeats.
        items.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                     QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return items;
}

FakeApiServer::Response FakeApiServer::answer(const Request& request)
{
    const QByteArray path = pathOf(request);
    const QByteArray requestKey = key(request.method, path);
    auto once = m_onceOverrides.find(requestKey);
    // An overridden request never reaches the endpoint code, so it is not checked and changes no
    // tokens or codes. An emptied queue stays in the table, hence the test for empty.
    if (once != m_onceOverrides.end() && !once->empty()) {
        Response response = once->front();
        once->pop_front();
        return response;
    }
    const auto fixed = m_overrides.constFind(requestKey);
    if (fixed != m_overrides.constEnd())
        return fixed.value();

    if (requestKey == "GET app/lifecycle")
        return jsonAnswer(200, {{"life_cycle", "up-to-date"}, {"latest_version", "5.4.0"}});
    if (requestKey == "POST oauth/login")
        return login(request);
    if (requestKey == "POST oauth/token")
        return token(request);
    if (requestKey == "POST oauth/signup" || requestKey == "POST oauth/password")
        return jsonAnswer(200, {});
    // Any method is passed on, as me() checks the token before the method: a wrong method gives
    // 401 without a valid token and 404 with one.
    if (path == "me" || path == "me/logout")
        return me(request);
    if (requestKey == "POST api/google/redirect" || requestKey == "POST api/apple/redirect")
        return redirect(request);
    return Response::json(404, "{}");
}

FakeApiServer::Response FakeApiServer::refuse(const QString& what)
{
    // Only malformed requests are noted here; a refused grant or a missing token is a normal
    // answer and leaves no entry.
    m_contractErrors.append(what);
    return jsonAnswer(400, {{"error", "invalid_request"}, {"error_description", what}});
}

QString FakeApiServer::newToken(const QString& prefix)
{
    // One counter serves codes, access and refresh tokens, so a value is not repeated under the
    // same prefix.
    return prefix + QString::number(++m_serial);
}

FakeApiServer::Response FakeApiServer::login(const Request& request)
{
    if (request.header("Content-Type") != "application/json")
        return refuse(QStringLiteral("login: Content-Type"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QSet<QString> members;
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!it.value().isString())
            return refuse(QStringLiteral("login: %1 is no string").arg(it.key()));
        members.insert(it.key());
    }
    const QSet<QString> fixed{"user_id",      "client_id", "state", "code_challenge", "code_challenge_method",
                              "currency_code"};
    const QSet<QString> forms[] = {{"email", "password"}, {"google_id_token", "nonce"}, {"apple_id_token", "nonce"}};
    bool known = false;
    // The members must be exactly the fixed six plus one of the pairs: email with password passes,
    // but adding a nonce to them fails. The values of the credentials are not compared with
    // anything.
    for (const QSet<QString>& form : forms)
        known = known || members == (fixed | form);
    if (!known)
        return refuse(QStringLiteral("login: members %1").arg(QStringList(members.values()).join(',')));
    if (body.value("code_challenge_method").toString() != "S256")
        return refuse(QStringLiteral("login: challenge method"));
    const QString code = newToken(m_codePrefix);
    // The challenge is kept under the code, so that token() can check the verifier sent with it
    // later.
    m_codes.insert(code, body.value("code_challenge").toString());
    QString state = body.value("state").toString();
    // A test can have a changed state sent back here, to see how the client takes a mismatch.
    if (m_stateTransform)
        state = m_stateTransform(state);
    return jsonAnswer(200, {{"code", code}, {"state", state}});
}

FakeApiServer::Response FakeApiServer::token(const Request& request)
{
    if (request.header("Content-Type") != "application/x-www-form-urlencoded")
        return refuse(QStringLiteral("token: Content-Type"));
    const QHash<QString, QString> form = decodeForm(request.body);
    m_lastClientId = form.value("client_id");
    const QString grant = form.value("grant_type");
    const Response invalidGrant = jsonAnswer(400, {{"error", "invalid_grant"}, {"error_description", "Refused"}});
    if (grant == "authorization_code") {
        if (form.keys().size() != 4 || form.contains("refresh_token"))
            return refuse(QStringLiteral("token: code grant items"));
        const QString verifier = form.value("code_verifier");
        // 43 to 128 characters is the length PKCE allows for a verifier.
        if (verifier.size() < 43 || verifier.size() > 128)
            return refuse(QStringLiteral("token: verifier length %1").arg(verifier.size()));
        const auto challenge = m_codes.constFind(form.value("code"));
        if (challenge == m_codes.constEnd())
            return invalidGrant;
        // The S256 method: the 32-byte SHA-256 digest becomes 43 base64url characters without
        // padding, which must equal the challenge from login().
        const QByteArray expected = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (QString::fromLatin1(expected) != challenge.value())
            return invalidGrant;
        // A code works once, but it is used up only on success; a wrong verifier leaves it in
        // place.
        m_codes.remove(form.value("code"));
    } else if (grant == "refresh_token") {
        if (form.keys().size() != 3 || form.contains("code"))
            return refuse(QStringLiteral("token: refresh grant items"));
        // remove() tests and withdraws the token in one step; an unknown or already replaced token
        // gives false.
        if (!m_refreshTokens.remove(form.value("refresh_token")))
            return invalidGrant;
    } else {
        return refuse(QStringLiteral("token: grant type"));
    }
    // Replaces the single access token, so me() answers the previous one with 401 from now on.
    m_accessToken = newToken(m_accessPrefix);
    QJsonObject answer{{"access_token", m_accessToken},
                       {"token_type", m_tokenAnswer.tokenType},
                       {"expires_in", m_tokenAnswer.expiresIn}};
    // With rotation on, the token withdrawn above stays invalid and a new one takes its place;
    // otherwise it has to be put back.
    if (m_tokenAnswer.withRefreshToken) {
        m_lastRefreshToken = newToken(m_refreshPrefix);
        m_refreshTokens.insert(m_lastRefreshToken);
        answer.insert("refresh_token", m_lastRefreshToken);
    } else if (grant == "refresh_token") {
        // The refresh token stays in use.
        m_refreshTokens.insert(form.value("refresh_token"));
    }
    return jsonAnswer(200, answer);
}

FakeApiServer::Response FakeApiServer::me(const Request& request)
{
    const QByteArray bearer = "Bearer " + m_accessToken.toLatin1();
    // The test for empty keeps a bare "Bearer " header from matching before any token was issued.
    if (m_accessToken.isEmpty() || request.header("Authorization") != bearer)
        return jsonAnswer(401, {{"code", 7}, {"message", "Unauthorized"}});
    if (request.method == "GET" && pathOf(request) == "me")
        return jsonAnswer(200, {{"_id", m_user.id}, {"email", m_user.email}, {"marketing", m_user.marketing}});
    if ((request.method == "DELETE" && pathOf(request) == "me") ||
        (request.method == "POST" && pathOf(request) == "me/logout"))
        return jsonAnswer(200, {});
    return Response::json(404, "{}");
}

FakeApiServer::Response FakeApiServer::redirect(const Request& request)
{
    const QHash<QString, QString> form = decodeForm(request.body);
    const QString state = form.value("state");
    // The state carries the client's port before the first hyphen: "49152-ab-c" leads to port
    // 49152 with state "ab-c". Without a hyphen ok stays false and the request is refused.
    const qsizetype hyphen = state.indexOf('-');
    bool ok = false;
    const int port = hyphen > 0 ? state.left(hyphen).toInt(&ok) : 0;
    if (!ok || port <= 0 || port > 65535)
        return refuse(QStringLiteral("redirect: state"));
    // decodeForm() has removed the escapes, so they are put back; a bare & in a value would split
    // the query.
    QString query = QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state.mid(hyphen + 1)));
    if (form.contains("error"))
        query += QStringLiteral("&error=") + QString::fromLatin1(QUrl::toPercentEncoding(form.value("error")));
    else
        query += QStringLiteral("&id_token=") + QString::fromLatin1(QUrl::toPercentEncoding(form.value("id_token")));
    Response response;
    response.status = 302;
    // The query goes in last, because a later arg() would take an escape such as %3D in it for a
    // place marker.
    response.headers.append({"Location", QStringLiteral("http://127.0.0.1:%1/?%2").arg(port).arg(query).toLatin1()});
    return response;
}

} // namespace torvane::test
