/*
 * Builds the form POST for the token endpoint in its two variants, code grant and refresh grant.
 * The factory methods pair each grant type with the optional fields that belong to it, and body
 * writes just the fields that are set. Router reads the parts when sending.
 */
#include "services/account/tokenrequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

// Does not check that the grant type fits the optional values; the two factories see to that.
TokenRequest::TokenRequest(QString clientId, QString grantType, std::optional<QString> code,
                           std::optional<QString> codeVerifier, std::optional<QString> refreshToken)
    : m_clientId(std::move(clientId))
    , m_grantType(std::move(grantType))
    , m_code(std::move(code))
    , m_codeVerifier(std::move(codeVerifier))
    , m_refreshToken(std::move(refreshToken))
{
}

std::shared_ptr<TokenRequest> TokenRequest::authorizationCode(QString clientId, QString code, QString codeVerifier)
{
    return std::make_shared<TokenRequest>(std::move(clientId), QStringLiteral("authorization_code"), std::move(code),
                                          std::move(codeVerifier), std::nullopt);
}

std::shared_ptr<TokenRequest> TokenRequest::refresh(QString clientId, QString refreshToken)
{
    // TokenRepository compares this grant type literally to decide whether a missing refresh token
    // in the answer means keeping the old one, so both texts must stay the same.
    return std::make_shared<TokenRequest>(std::move(clientId), QStringLiteral("refresh_token"), std::nullopt,
                                          std::nullopt, std::move(refreshToken));
}

HttpMethod TokenRequest::method() const
{
    return HttpMethod::POST;
}

QString TokenRequest::contentType() const
{
    return QStringLiteral("application/x-www-form-urlencoded");
}

QString TokenRequest::path() const
{
    return QStringLiteral("oauth/token");
}

QByteArray TokenRequest::body() const
{
    QList<QPair<QString, QString>> items{{QStringLiteral("client_id"), m_clientId},
                                         {QStringLiteral("grant_type"), m_grantType}};
    // Tests for presence, not content: an empty code that was passed in is still sent as an item.
    if (m_code)
        items.append({QStringLiteral("code"), *m_code});
    if (m_codeVerifier)
        items.append({QStringLiteral("code_verifier"), *m_codeVerifier});
    if (m_refreshToken)
        items.append({QStringLiteral("refresh_token"), *m_refreshToken});
    return formEncoded(items).toUtf8();
}

} // namespace torvane
