#include "services/account/router.h"

#include "common/tracelogger.h"
#include "services/account/errors/networkerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/errors/servererrorparser.h"
#include "services/account/errors/servererrorresponse.h"
#include "services/account/irequest.h"
#include "services/account/requestinterceptor.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/replylimits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <atomic>

namespace torvane {

namespace {

std::atomic<int> g_testTransferTimeoutMs{0};

int transferTimeoutMs()
{
    const int test = g_testTransferTimeoutMs.load();
    return test > 0 ? test : Router::kTransferTimeoutMs;
}

} // namespace

Router::Router(std::shared_ptr<RequestInterceptor> interceptor)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_interceptor(std::move(interceptor))
    , m_alive(std::make_shared<bool>(true))
{
    // A redirect to another host (or from https to http) is not followed:
    // the bearer token stays with the API's own origin.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

Router::~Router()
{
    m_alive.reset();
    // The replies go with the manager, unanswered.
    m_manager.reset();
}

void Router::setTransferTimeoutForTesting(int ms)
{
    g_testTransferTimeoutMs.store(ms);
}

void Router::send(const std::shared_ptr<IRequest>& request, Completion completion)
{
    auto networkRequest = std::make_shared<QNetworkRequest>(QUrl(apiBaseUrl() + request->path(), QUrl::TolerantMode));
    networkRequest->setHeader(QNetworkRequest::ContentTypeHeader, request->contentType());
    networkRequest->setTransferTimeout(transferTimeoutMs());

    std::weak_ptr<bool> alive = m_alive;
    m_interceptor->intercept(networkRequest, [this, alive, request, completion = std::move(completion)](
                                                 Result<QNetworkRequest, Error> intercepted) {
        if (alive.expired())
            return;
        if (intercepted.error || !intercepted.value) {
            completion(nullptr, intercepted.error);
            return;
        }
        const QNetworkRequest& toSend = *intercepted.value;
        QNetworkReply* reply = nullptr;
        switch (request->method()) {
        case HttpMethod::POST:
            reply = m_manager->post(toSend, request->body());
            break;
        case HttpMethod::DELETE:
            reply = m_manager->deleteResource(toSend);
            break;
        case HttpMethod::GET:
        default:
            reply = m_manager->get(toSend);
            break;
        }
        // A late answer is a failed transfer (NetworkError), one too large an
        // answer the server's fault (ServerError). The reply is aborted with
        // its handlers silenced, then the caller hears the error; as below,
        // nothing is touched after the callback.
        limitReply(reply, requestDeadlineMs(), [reply, completion](ReplyCut why) {
            const bool tooLarge = why == ReplyCut::TooLarge;
            if (tooLarge)
                LOG_ERROR << "Answer larger than " << kMaxAnswerBytes << " bytes abandoned";
            else
                LOG_ERROR << "Request took longer than " << requestDeadlineMs() << " ms";
            QObject::disconnect(reply, nullptr, reply, nullptr);
            reply->abort();
            LOG_INFO << "Network error?: " << static_cast<int>(reply->error());
            std::shared_ptr<Error> error;
            if (tooLarge) {
                error = std::make_shared<ServerError>(
                    std::make_shared<ServerErrorResponse>(0, "The answer is larger than the program reads"));
            } else {
                error = std::make_shared<NetworkError>(reply);
            }
            reply->deleteLater();
            completion(nullptr, std::move(error));
        });
        // The reply is the context: destroyed with the manager, it calls nobody.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
            const QNetworkReply::NetworkError code = reply->error();
            LOG_INFO << "Network error?: " << static_cast<int>(code);
            QByteArray body;
            std::shared_ptr<Error> error;
            switch (code) {
            case QNetworkReply::NoError:
                body = reply->readAll();
                break;
            case QNetworkReply::ContentAccessDenied:
            case QNetworkReply::AuthenticationRequiredError:
            case QNetworkReply::ProtocolInvalidOperationError:
                error = ServerErrorParser::parse(reply);
                break;
            default:
                error = std::make_shared<NetworkError>(reply);
                break;
            }
            // The reply is done with before the callback, which may destroy
            // the router and with it the manager; nothing is touched after.
            reply->deleteLater();
            completion(error ? nullptr : &body, std::move(error));
        });
    });
}

} // namespace torvane
