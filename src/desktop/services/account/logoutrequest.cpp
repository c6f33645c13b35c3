/*
 * Builds the POST that hands the refresh token back to the service in a JSON body; the token is
 * copied in at construction, so later changes by the caller don't reach it.
 */
#include "services/account/logoutrequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

LogoutRequest::LogoutRequest(QString refreshToken)
    : m_refreshToken(std::move(refreshToken))
{
}

HttpMethod LogoutRequest::method() const
{
    return HttpMethod::POST;
}

QString LogoutRequest::contentType() const
{
    return QStringLiteral("application/json");
}

QString LogoutRequest::path() const
{
    return QStringLiteral("me/logout");
}

QByteArray LogoutRequest::body() const
{
    return jsonBody({{QStringLiteral("refreshToken"), m_refreshToken}});
}

} // namespace torvane
