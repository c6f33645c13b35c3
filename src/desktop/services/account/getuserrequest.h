#pragma once

#include "services/account/irequest.h"

namespace torvane {

// GET "me": the signed-in user's record (sent with the bearer token).
class GetUserRequest : public IRequest {
public:
    HttpMethod method() const override { return HttpMethod::GET; }
    QString contentType() const override { return QStringLiteral("application/json"); }
    QString path() const override { return QStringLiteral("me"); }
    QByteArray body() const override { return {}; }
};

} // namespace torvane
