#pragma once

#include "services/account/irequest.h"

#include <optional>

namespace torvane {

// POST "oauth/login": starts a sign-in with a proof key (PKCE) and one of
// three credentials: e-mail and password, a Google ID token with its nonce, or
// an Apple ID token with its nonce. Members whose value is absent are left out
// of the body.
class LoginRequest : public IRequest {
public:
    LoginRequest(QString userId, QString clientId, QString state, QString codeChallenge, QString codeChallengeMethod,
                 QString currencyCode, std::optional<QString> email, std::optional<QString> password,
                 std::optional<QString> googleIdToken, std::optional<QString> appleIdToken,
                 std::optional<QString> nonce);

    static std::shared_ptr<LoginRequest> withEmail(QString userId, QString clientId, QString state,
                                                   QString codeChallenge, QString codeChallengeMethod,
                                                   QString currencyCode, QString email, QString password);
    static std::shared_ptr<LoginRequest> withGoogle(QString userId, QString clientId, QString state,
                                                    QString codeChallenge, QString codeChallengeMethod,
                                                    QString currencyCode, QString googleIdToken, QString nonce);
    static std::shared_ptr<LoginRequest> withApple(QString userId, QString clientId, QString state,
                                                   QString codeChallenge, QString codeChallengeMethod,
                                                   QString currencyCode, QString appleIdToken, QString nonce);

    HttpMethod method() const override;
    QString contentType() const override;
    QString path() const override;
    QByteArray body() const override;

    // The state sent, to compare with the one the answer echoes.
    const QString& state() const { return m_state; }

private:
    const QString m_userId;
    const QString m_clientId;
    const QString m_state;
    const QString m_codeChallenge;
    const QString m_codeChallengeMethod;
    const QString m_currencyCode;
    const std::optional<QString> m_email;
    const std::optional<QString> m_password;
    const std::optional<QString> m_googleIdToken;
    const std::optional<QString> m_appleIdToken;
    const std::optional<QString> m_nonce;
};

} // namespace torvane
