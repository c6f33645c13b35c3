#pragma once

#include "services/account/irequest.h"

namespace torvane {

// POST "me/logout": ends the session of the refresh token. The key is
// "refreshToken", in camel case unlike the other keys of the API.
class LogoutRequest : public IRequest {
public:
    explicit LogoutRequest(QString refreshToken);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

private:
    const QString m_refreshToken;
};

} // namespace torvane
