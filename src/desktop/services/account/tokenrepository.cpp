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

TokenRepository::~TokenRepository() = default;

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
    return *expiry > QDateTime::currentDateTimeUtc().addSecs(kValidityMarginSeconds);
}

void TokenRepository::clearTokens()
{
    storeTokens(QString(), QString());
}

void TokenRepository::update(const std::shared_ptr<TokenRequest>& request,
                             std::function<void(Result<Unit, Error>)> callback)
{
    // RFC 6749, 6: a refresh answer may leave the refresh token out, and the
    // one sent then stays in use.
    const bool keepRefreshToken = request->grantType() == QLatin1String("refresh_token");
    std::weak_ptr<TokenRepository> weak = weak_from_this();
    m_router->token(request,
                    [weak, keepRefreshToken, callback = std::move(callback)](Result<TokenResponse, Error> answer) {
                        auto self = weak.lock();
                        if (!self)
                            return;
                        Result<Unit, Error> result;
                        if (answer.value) {
                            result.error = self->applyTokenResponse(*answer.value, keepRefreshToken);
                            if (!result.error)
                                result.value = std::make_shared<Unit>();
                        } else {
                            result.error = answer.error;
                            LOG_ERROR << "Failed to update tokens: " << result.error->message();
                            const auto server = std::dynamic_pointer_cast<ServerError>(result.error);
                            if (server && server->code() == ServerError::kTokenRefused) {
                                self->clearTokens();
                                UserDao::instance()->remove();
                            }
                        }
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
    if (refreshToken.isEmpty()) {
        result.value = std::make_shared<bool>(false);
        callback(std::move(result));
        return;
    }
    // The device id is read for each request: signing out makes a new one.
    update(TokenRequest::refresh(deviceUuid(), refreshToken),
           [callback = std::move(callback)](Result<Unit, Error> done) {
               Result<bool, Error> result;
               result.value = std::make_shared<bool>(done.value != nullptr);
               callback(std::move(result));
           });
}

std::shared_ptr<Error> TokenRepository::applyTokenResponse(const TokenResponse& response, bool keepRefreshToken)
{
    if (response.tokenType().toLower() != QLatin1String("bearer")) {
        const std::string message = "Invalid token type: " + response.tokenType().toStdString();
        LOG_ERROR << message;
        return std::make_shared<RuntimeError>(message);
    }
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(response.expiresIn());
    QString refreshToken = response.refreshToken();
    if (refreshToken.isEmpty() && keepRefreshToken)
        refreshToken = storedRefreshToken();
    storeTokens(refreshToken, response.accessToken(), expiry);
    return {};
}

} // namespace torvane
