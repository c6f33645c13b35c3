/*
 * Extracts two texts from a JSON answer without ever reporting a parse failure.
 */
#include "services/account/lifecycleresponse.h"

#include <QJsonDocument>

namespace torvane {

LifeCycleResponse::LifeCycleResponse(const QJsonObject& json)
    : m_lifeCycle(json.value(QStringLiteral("life_cycle")).toString())
    , m_latestVersion(json.value(QStringLiteral("latest_version")).toString())
{
}

std::shared_ptr<LifeCycleResponse> LifeCycleResponse::fromJson(const QByteArray& body)
{
    // Malformed input still yields a non-null pointer, so callers must test the texts.
    return std::make_shared<LifeCycleResponse>(QJsonDocument::fromJson(body).object());
}

} // namespace torvane
