/*
 * Accepts a body as the service's own error only when its members fit, so that a caller can try
 * another format on an empty result.
 */
#include "services/account/errors/servererrorresponse.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane {

ServerErrorResponse::ServerErrorResponse(int code, std::string message)
    : code(code)
    , message(std::move(message))
{
}

std::shared_ptr<ServerErrorResponse> ServerErrorResponse::fromJson(const QByteArray& body)
{
    // Unparseable text or a top-level array gives an empty object here, which the check below
    // rejects.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue message = object.value(QLatin1String("message"));
    if (!object.contains(QLatin1String("code")) || !message.isString())
        return nullptr;
    return std::make_shared<ServerErrorResponse>(object.value(QLatin1String("code")).toInt(0),
                                                 message.toString().toStdString());
}

} // namespace torvane
