#pragma once

#include "fakehttpserver.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace torvane::test {

// The web API as the program speaks it, on the fake HTTP server (127.0.0.1,
// a port of the system's choosing, bounded in time and requests). Starting
// it points the program's API base address at it; destroying it points the
// address back. It records every request and answers by the API's contract:
//
// - GET app/lifecycle: 200 {"life_cycle": "up-to-date", "latest_version": "5.4.0"}.
// - POST oauth/login: checks the members of each of the three forms and
//   answers 200 {"code", "state"} (the state echoed, or changed by the state
//   transform); a body outside the forms gets 400 invalid_request.
// - POST oauth/token: decodes the form. A code grant needs a known code and
//   a verifier of 43 to 128 characters whose base64url SHA-256 is the
//   login's challenge; a refresh grant needs a known refresh token (each is
//   used once: the answer rotates it). Else 400 invalid_grant. The answer is
//   200 {"access_token", "token_type", "expires_in", "refresh_token"}, shaped
//   by the token answer settings.
// - POST oauth/signup, oauth/password: 200 {}.
// - GET, DELETE me and POST me/logout: with the current access token as
//   bearer 200 (the user record for GET me), else 401 {"code": 7}.
// - POST api/google/redirect, api/apple/redirect: a form with "state"
//   ("<port>-<rest>") and "id_token" or "error"; 302 to the loopback
//   listener http://127.0.0.1:<port>/?state=<rest>&id_token=... (or error=...).
//
// A test overrides any (method, path) with a scripted answer (status, body,
// delay, no answer), for every later request or for the next one only.
class FakeApiServer : public QObject {
    Q_OBJECT
public:
    using Request = FakeHttpServer::Request;
    using Response = FakeHttpServer::Response;

    struct User {
        QString id = QStringLiteral("u-1");
        QString email = QStringLiteral("ann@example.org");
        bool marketing = true;
    };

    // How the token endpoint shapes its success answers.
    struct TokenAnswer {
        QJsonValue tokenType = QStringLiteral("Bearer");
        QJsonValue expiresIn = 3600;
        bool withRefreshToken = true;
    };

    explicit FakeApiServer(QObject* parent = nullptr);
    ~FakeApiServer() override;

    // Listens and makes itself the program's web API; false when that fails.
    bool start();
    FakeHttpServer& http() { return m_http; }

    // Path without its leading slash and query ("oauth/token").
    void setOverride(const QByteArray& method, const QByteArray& path, const Response& response);
    void overrideOnce(const QByteArray& method, const QByteArray& path, const Response& response);
    void clearOverrides();

    void setUser(const User& user) { m_user = user; }
    void setTokenAnswer(const TokenAnswer& answer) { m_tokenAnswer = answer; }
    // Changes the state the login answer echoes.
    void setStateTransform(std::function<QString(const QString&)> transform)
    {
        m_stateTransform = std::move(transform);
    }
    // Tokens the server hands out begin with these texts ("AT-", "RT-", "code-").
    void setTokenPrefixes(const QString& access, const QString& refresh, const QString& code);

    // A refresh token the server knows, as if handed out in an earlier run.
    QString issueRefreshToken();
    QString currentAccessToken() const { return m_accessToken; }
    QString lastRefreshToken() const { return m_lastRefreshToken; }
    // The client_id of the last token request.
    QString lastClientId() const { return m_lastClientId; }

    QList<Request> requests() const { return m_http.requests(); }
    int requestCount() const { return m_http.requestCount(); }
    // Requests to that method and path (path without slash and query).
    QList<Request> requests(const QByteArray& method, const QByteArray& path) const;
    int count(const QByteArray& method, const QByteArray& path) const { return requests(method, path).size(); }
    bool waitForRequests(int count, int timeoutMs = 5000) { return m_http.waitForRequests(count, timeoutMs); }
    // What the contract checks found wrong in the requests (empty when all was well).
    QStringList contractErrors() const { return m_contractErrors; }

    // The members of a form body or query as a standard decoder reads them.
    static QHash<QString, QString> decodeForm(const QByteArray& form);

private:
    Response answer(const Request& request);
    Response login(const Request& request);
    Response token(const Request& request);
    Response me(const Request& request);
    Response redirect(const Request& request);
    Response refuse(const QString& what);
    QString newToken(const QString& prefix);

    FakeHttpServer m_http;
    QHash<QByteArray, Response> m_overrides;
    QHash<QByteArray, std::deque<Response>> m_onceOverrides;
    User m_user;
    TokenAnswer m_tokenAnswer;
    std::function<QString(const QString&)> m_stateTransform;
    QString m_accessPrefix = QStringLiteral("AT-");
    QString m_refreshPrefix = QStringLiteral("RT-");
    QString m_codePrefix = QStringLiteral("code-");
    int m_serial = 0;
    // Codes handed out by the login, with their challenges.
    QHash<QString, QString> m_codes;
    QSet<QString> m_refreshTokens;
    QString m_accessToken;
    QString m_lastRefreshToken;
    QString m_lastClientId;
    QStringList m_contractErrors;
};

} // namespace torvane::test
