/*
 * Builds a request that carries its four values in the query of the path, since a GET has no body
 * here; the values are fixed at construction, so repeated calls give the same path.
 */
#include "services/account/lifecyclerequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

LifeCycleRequest::LifeCycleRequest(QString osName, QString osVersion, QString appPlatform, QString appVersion)
    : m_osName(std::move(osName))
    , m_osVersion(std::move(osVersion))
    , m_appPlatform(std::move(appPlatform))
    , m_appVersion(std::move(appVersion))
{
}

HttpMethod LifeCycleRequest::method() const
{
    return HttpMethod::GET;
}

QString LifeCycleRequest::contentType() const
{
    return QStringLiteral("application/x-www-form-urlencoded");
}

QString LifeCycleRequest::path() const
{
    // The "?" stays outside formEncoded, which would turn it into %3F. Items keep this order, and
    // a version such as "10 Pro" goes out as "10%20Pro".
    return QStringLiteral("app/lifecycle?") + formEncoded({{QStringLiteral("os_name"), m_osName},
                                                           {QStringLiteral("os_version"), m_osVersion},
                                                           {QStringLiteral("app_platform"), m_appPlatform},
                                                           {QStringLiteral("app_version"), m_appVersion}});
}

QByteArray LifeCycleRequest::body() const
{
    return {};
}

} // namespace torvane
