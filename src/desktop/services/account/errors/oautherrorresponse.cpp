/*
 * Turns an OAuth error body into an object, or a null pointer if it is not one.
 */
#include "services/account/errors/oautherrorresponse.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane {

OAuthErrorResponse::OAuthErrorResponse(std::string error, std::string errorDescription)
    : error(std::move(error))
    , errorDescription(std::move(errorDescription))
{
}

std::shared_ptr<OAuthErrorResponse> OAuthErrorResponse::fromJson(const QByteArray& body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue error = object.value(QLatin1String("error"));
    const QJsonValue description = object.value(QLatin1String("error_description"));
    // A body that is not a JSON object yields an empty one, whose missing values fail this test;
    // empty strings pass it.
    if (!error.isString() || !description.isString())
        return nullptr;
    return std::make_shared<OAuthErrorResponse>(error.toString().toStdString(), description.toString().toStdString());
}

} // namespace torvane
