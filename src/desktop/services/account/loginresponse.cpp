/*
 * Extracts two texts from the sign-in answer, leaving it to the caller to compare the state with
 * the one sent.
 */
#include "services/account/loginresponse.h"

#include <QJsonDocument>

namespace torvane {

LoginResponse::LoginResponse(const QJsonObject& json)
    : m_code(json.value(QStringLiteral("code")).toString())
    , m_state(json.value(QStringLiteral("state")).toString())
{
}

std::shared_ptr<LoginResponse> LoginResponse::fromJson(const QByteArray& body)
{
    return std::make_shared<LoginResponse>(QJsonDocument::fromJson(body).object());
}

} // namespace torvane
