#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace torvane {

// The answer to the login request: the authorization code ("code") and the
// echoed state ("state"). A missing member, or one that is not a string,
// gives an empty text.
class LoginResponse {
public:
    explicit LoginResponse(const QJsonObject& json);

    // From an answer's body; never fails (a body that is not a JSON object
    // reads as an empty object).
    static std::shared_ptr<LoginResponse> fromJson(const QByteArray& body);

    const QString& code() const { return m_code; }
    const QString& state() const { return m_state; }

private:
    QString m_code;
    QString m_state;
};

} // namespace torvane
