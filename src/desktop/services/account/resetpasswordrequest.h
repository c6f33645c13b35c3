#pragma once

#include "services/account/irequest.h"

namespace torvane {

// POST "oauth/password": asks the service to mail a password reset link.
class ResetPasswordRequest : public IRequest {
public:
    explicit ResetPasswordRequest(QString email);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

private:
    const QString m_email;
};

} // namespace torvane
