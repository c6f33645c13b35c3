#pragma once

#include "services/account/irequest.h"

#include <memory>
#include <optional>

namespace torvane {

// POST "oauth/token": a form that exchanges an authorization code (with the
// proof key's verifier) or a refresh token for new tokens.
class TokenRequest : public IRequest {
public:
    TokenRequest(QString clientId, QString grantType, std::optional<QString> code, std::optional<QString> codeVerifier,
                 std::optional<QString> refreshToken);

    // grant_type "authorization_code" with the code and its verifier.
    static std::shared_ptr<TokenRequest> authorizationCode(QString clientId, QString code, QString codeVerifier);
    // grant_type "refresh_token" with the refresh token.
    static std::shared_ptr<TokenRequest> refresh(QString clientId, QString refreshToken);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

    // "authorization_code" or "refresh_token".
    const QString& grantType() const { return m_grantType; }

private:
    const QString m_clientId;
    const QString m_grantType;
    const std::optional<QString> m_code;
    const std::optional<QString> m_codeVerifier;
    const std::optional<QString> m_refreshToken;
};

} // namespace torvane
