/*
 * Fetches tokens through AuthRouter and writes them to the shared token storage, either at once or
 * in two steps for a sign-in. Both request paths meet in send, which passes a good answer to
 * applyTokenResponse and reports the result to the caller. For a sign-in, beginSignIn puts the new
 * access token in use and remembers the old one in m_held; keepSignIn then makes it lasting, while
 * dropSignIn or the destructor rolls it back.
 */
#include "services/account/tokenrepository.h"

#include "common/tracelogger.h"
#include "services/account/authrouter.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/tokenrequest.h"
#include "services/account/tokenresponse.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"

#include <QDateTime>

namespace torvane {

TokenRepository::TokenRepository()
    : m_router(std::make_unique<AuthRouter>())
{
}

TokenRepository::~TokenRepository()
{
    // A sign-in given up half-way (its dialog closed) leaves nothing behind.
    if (m_held)
        dropSignIn();
}

QString TokenRepository::accessToken() const
{
    return storedAccessToken();
}

QString TokenRepository::refreshToken() const
{
    return storedRefreshToken();
}

bool TokenRepository::isAccessTokenValid() const
{
    const auto expiry = storedAccessTokenExpiry();
    if (!expiry)
        return false;
    // Strictly more than the margin of 300 seconds: a token expiring in 301 seconds is valid, one
    // expiring in exactly 300 is not and gets refreshed.
    return *expiry > QDateTime::currentDateTimeUtc().addSecs(kValidityMarginSeconds);
}

void TokenRepository::clearTokens()
{
    storeTokens(QString(), QString());
}

void TokenRepository::update(const std::shared_ptr<TokenRequest>& request,
                             std::function<void(Result<Unit, Error>)> callback)
{
    send(request, false, std::move(callback));
}

void TokenRepository::beginSignIn(const std::shared_ptr<TokenRequest>& request,
                                  std::function<void(Result<Unit, Error>)> callback)
{
    send(request, true, std::move(callback));
}

void TokenRepository::keepSignIn()
{
    if (!m_held)
        return;
    // The access token has been in storage since the answer came, so only the refresh token is
    // missing. Emptying m_held afterwards stops the destructor from rolling the sign-in back.
    storeRefreshToken(m_held->refreshToken);
    m_held.reset();
}

void TokenRepository::dropSignIn()
{
    if (!m_held)
        return;
    // Unless something else has put a token of its own in place since.
    if (storedAccessToken() == m_held->accessToken)
        storeAccessToken(m_held->previousAccessToken, m_held->previousExpiry);
    m_held.reset();
}

void TokenRepository::send(const std::shared_ptr<TokenRequest>& request, bool holdBack,
                           std::function<void(Result<Unit, Error>)> callback)
{
    // RFC 6749, 6: a refresh answer may leave the refresh token out, and the
    // one sent then stays in use.
    const bool keepRefreshToken = request->grantType() == QLatin1String("refresh_token");
    // A weak pointer, so that a pending request does not keep the repository alive. weak_from_this
    // needs an owner, hence the rule to create it with std::make_shared.
    std::weak_ptr<TokenRepository> weak = weak_from_this();
    m_router->token(request, [weak, keepRefreshToken, holdBack,
                              callback = std::move(callback)](Result<TokenResponse, Error> answer) {
        auto self = weak.lock();
        if (!self)
            return;
        Result<Unit, Error> result;
        if (answer.value) {
            result.error = self->applyTokenResponse(*answer.value, keepRefreshToken, holdBack);
            if (!result.error)
                result.value = std::make_shared<Unit>();
        } else {
            result.error = answer.error;
            LOG_ERROR << "Failed to update tokens: " << result.error->message();
            const auto server = std::dynamic_pointer_cast<ServerError>(result.error);
            // Only this server code discards the tokens and the user. Other failures, such as a
            // lost connection, leave them in place for a later try.
            if (server && server->code() == ServerError::kTokenRefused) {
                self->clearTokens();
                UserDao::instance()->remove();
            }
        }
        // Gives up the lambda's own hold before the callback. If it was the last one, the
        // repository is destroyed here, and its destructor drops a held sign-in before the caller
        // hears the result.
        self.reset();
        callback(std::move(result));
    });
}

void TokenRepository::update(bool force, std::function<void(Result<bool, Error>)> callback)
{
    Result<bool, Error> result;
    if (!force && isAccessTokenValid()) {
        result.value = std::make_shared<bool>(false);
        callback(std::move(result));
        return;
    }
    const QString refreshToken = storedRefreshToken();
    // Without a refresh token no request is sent. The callback runs before update returns, so
    // callers must not hold a lock that it needs.
    if (refreshToken.isEmpty()) {
        result.value = std::make_shared<bool>(false);
        callback(std::move(result));
        return;
    }
    // The device id is read for each request: signing out makes a new one.
    update(TokenRequest::refresh(deviceUuid(), refreshToken),
           [callback = std::move(callback)](Result<Unit, Error> done) {
               Result<bool, Error> result;
               // The error is reduced to false here; send has already logged its message.
               result.value = std::make_shared<bool>(done.value != nullptr);
               callback(std::move(result));
           });
}

std::shared_ptr<Error> TokenRepository::applyTokenResponse(const TokenResponse& response, bool keepRefreshToken,
                                                           bool holdBack)
{
    if (response.tokenType().toLower() != QLatin1String("bearer")) {
        const std::string message = "Invalid token type: " + response.tokenType().toStdString();
        LOG_ERROR << message;
        return std::make_shared<RuntimeError>(message);
    }
    // Counted from the arrival of the answer. With 3600 seconds the token passes as valid for
    // about 3300; with 0, the value for an unreadable number, it is never valid.
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(response.expiresIn());
    QString refreshToken = response.refreshToken();
    // Only a refresh grant falls back to the stored token. After a code grant the stored one may
    // belong to an earlier sign-in, so the text stays empty.
    if (refreshToken.isEmpty() && keepRefreshToken)
        refreshToken = storedRefreshToken();
    if (holdBack) {
        // The refresh token is what a later start signs in with: it is stored
        // only once the sign-in has succeeded as a whole.
        dropSignIn();
        // Read after dropSignIn and before storeAccessToken, so it is the state from before any
        // unfinished sign-in. With A stored, a first sign-in giving B and a second giving C, the
        // drop restores A, and A is what m_held remembers, not B.
        const auto previousExpiry = storedAccessTokenExpiry();
        m_held = HeldSignIn{refreshToken, response.accessToken(), storedAccessToken(),
                            previousExpiry ? std::optional<QDateTime>(*previousExpiry) : std::nullopt};
        storeAccessToken(response.accessToken(), expiry);
        return {};
    }
    storeTokens(refreshToken, response.accessToken(), expiry);
    return {};
}

} // namespace torvane
