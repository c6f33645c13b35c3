#include "services/account/approuter.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "services/account/errors/networkerror.h"
#include "services/account/errors/parsingerror.h"
#include "services/account/errors/servererrorparser.h"
#include "services/account/irequest.h"
#include "services/account/utilities.h"
#include "services/constants.h"

namespace torvane {

namespace {

Result<LifeCycleResponse, Error> readReply(QNetworkReply* reply)
{
    Result<LifeCycleResponse, Error> result;
    if (reply->error() == QNetworkReply::NoError) {
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (document.isObject())
            result.value = std::make_shared<LifeCycleResponse>(document.object());
        else
            result.error = std::make_shared<ParsingError>(reply);
    } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // The server answered with an error status: its body may say why.
        result.error = ServerErrorParser::parse(reply);
    } else {
        result.error = std::make_shared<NetworkError>(reply);
    }
    return result;
}

} // namespace

AppRouter::AppRouter()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    // A redirect never takes a request (and its credentials) to another server.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

AppRouter::~AppRouter() = default;

void AppRouter::getLifeCycle(const std::shared_ptr<IRequest>& request, LifeCycleCallback callback)
{
    QNetworkRequest networkRequest(QUrl(apiBaseUrl() + request->path(), QUrl::TolerantMode));
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request->contentType());
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    networkRequest.setTransferTimeout(kTransferTimeoutMs);

    QNetworkReply* reply = nullptr;
    switch (request->method()) {
    case HttpMethod::POST:
        reply = m_manager->post(networkRequest, request->body());
        break;
    case HttpMethod::DELETE:
        reply = m_manager->deleteResource(networkRequest);
        break;
    case HttpMethod::GET:
    default:
        reply = m_manager->get(networkRequest);
        break;
    }
    // The reply is the context: once the manager and its replies are gone,
    // nothing calls back.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, callback = std::move(callback)] {
        Result<LifeCycleResponse, Error> result = readReply(reply);
        reply->deleteLater();
        callback(std::move(result));
    });
}

} // namespace torvane
