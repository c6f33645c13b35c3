#pragma once

#include "services/account/irequest.h"

namespace torvane {

// POST "oauth/signup": a new account for the e-mail address and password.
class SignupRequest : public IRequest {
public:
    SignupRequest(QString email, QString password, QString userId, QString currencyCode);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

private:
    const QString m_email;
    const QString m_password;
    const QString m_userId;
    const QString m_currencyCode;
};

} // namespace torvane
