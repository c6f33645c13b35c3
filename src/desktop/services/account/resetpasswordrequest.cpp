/*
 * Supplies the method, path and JSON body from which Router builds a password reset call for one
 * e-mail address.
 */
#include "services/account/resetpasswordrequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

ResetPasswordRequest::ResetPasswordRequest(QString email)
    : m_email(std::move(email))
{
}

HttpMethod ResetPasswordRequest::method() const
{
    return HttpMethod::POST;
}

QString ResetPasswordRequest::contentType() const
{
    return QStringLiteral("application/json");
}

QString ResetPasswordRequest::path() const
{
    // No leading slash: Router appends this directly to its base address.
    return QStringLiteral("oauth/password");
}

QByteArray ResetPasswordRequest::body() const
{
    return jsonBody({{QStringLiteral("email"), m_email}});
}

} // namespace torvane
