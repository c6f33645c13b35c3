/*
 * Describes an account creation call as a JSON POST, whose parts Router reads when it sends the
 * request.
 */
#include "services/account/signuprequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

// All four arguments have the same type, so swapped ones still compile: keep the order e-mail,
// password, user id, currency code.
SignupRequest::SignupRequest(QString email, QString password, QString userId, QString currencyCode)
    : m_email(std::move(email))
    , m_password(std::move(password))
    , m_userId(std::move(userId))
    , m_currencyCode(std::move(currencyCode))
{
}

HttpMethod SignupRequest::method() const
{
    return HttpMethod::POST;
}

QString SignupRequest::contentType() const
{
    return QStringLiteral("application/json");
}

QString SignupRequest::path() const
{
    return QStringLiteral("oauth/signup");
}

QByteArray SignupRequest::body() const
{
    return jsonBody({{QStringLiteral("email"), m_email},
                     {QStringLiteral("password"), m_password},
                     {QStringLiteral("user_id"), m_userId},
                     {QStringLiteral("currency_code"), m_currencyCode}});
}

} // namespace torvane
