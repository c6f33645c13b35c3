#pragma once

#include "services/account/irequest.h"

namespace torvane {

// DELETE "me": removes the signed-in user's account (sent with the bearer token).
class RemoveUserRequest : public IRequest {
public:
    HttpMethod method() const override { return HttpMethod::DELETE; }
    QString contentType() const override { return QStringLiteral("application/json"); }
    QString path() const override { return QStringLiteral("me"); }
    QByteArray body() const override { return {}; }
};

} // namespace torvane
