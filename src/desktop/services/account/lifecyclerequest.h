#pragma once

#include "services/account/irequest.h"

namespace torvane {

// GET "app/lifecycle?os_name=...&os_version=...&app_platform=...&app_version=...":
// the life cycle of this program version on this platform.
class LifeCycleRequest : public IRequest {
public:
    LifeCycleRequest(QString osName, QString osVersion, QString appPlatform, QString appVersion);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

private:
    const QString m_osName;
    const QString m_osVersion;
    const QString m_appPlatform;
    const QString m_appVersion;
};

} // namespace torvane
