#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace torvane {

// The answer to the token request: "access_token", "token_type",
// "expires_in" (seconds) and "refresh_token". A missing or mistyped text
// member gives an empty text; "expires_in" counts only as a whole JSON number
// within the range of int, else it is 0.
class TokenResponse {
public:
    explicit TokenResponse(const QJsonObject& json);

    // From an answer's body; never fails (a body that is not a JSON object
    // reads as an empty object).
    static std::shared_ptr<TokenResponse> fromJson(const QByteArray& body);

    const QString& accessToken() const { return m_accessToken; }
    const QString& tokenType() const { return m_tokenType; }
    int expiresIn() const { return m_expiresIn; }
    const QString& refreshToken() const { return m_refreshToken; }

private:
    QString m_accessToken;
    QString m_tokenType;
    int m_expiresIn = 0;
    QString m_refreshToken;
};

} // namespace torvane
