#include "services/account/tokenresponse.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace torvane {

namespace {

// A whole JSON number within the range of int; 0 for anything else (a text,
// a fraction, a number too large).
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return 0;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

} // namespace

TokenResponse::TokenResponse(const QJsonObject& json)
    : m_accessToken(json.value(QStringLiteral("access_token")).toString())
    , m_tokenType(json.value(QStringLiteral("token_type")).toString())
    , m_expiresIn(wholeNumber(json.value(QStringLiteral("expires_in"))))
    , m_refreshToken(json.value(QStringLiteral("refresh_token")).toString())
{
}

std::shared_ptr<TokenResponse> TokenResponse::fromJson(const QByteArray& body)
{
    return std::make_shared<TokenResponse>(QJsonDocument::fromJson(body).object());
}

} // namespace torvane
