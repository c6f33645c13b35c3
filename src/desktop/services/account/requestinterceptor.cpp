/*
 * Prepares a request before it is sent: it sets the user agent, then has the authenticator
 * authorize the request, after a refresh if one is needed. The outcome, request or error, goes to
 * the callback.
 */
#include "services/account/requestinterceptor.h"

#include "services/account/errors/runtimeerror.h"
#include "services/account/tokenauthenticator.h"
#include "services/account/utilities.h"

namespace torvane {

RequestInterceptor::RequestInterceptor(std::shared_ptr<TokenRepository> repository)
{
    // Without a repository there is no authenticator, and requests pass through with only the user
    // agent added.
    if (repository)
        m_authenticator = std::make_unique<TokenAuthenticator>(std::move(repository));
}

RequestInterceptor::~RequestInterceptor() = default;

void RequestInterceptor::intercept(const std::shared_ptr<QNetworkRequest>& request, Callback callback) const
{
    request->setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    Result<QNetworkRequest, Error> result;
    if (!m_authenticator) {
        result.value = request;
        callback(std::move(result));
        return;
    }
    if (!m_authenticator->needsRefresh(request)) {
        result.value = m_authenticator->authorize(request);
        // Runs before intercept returns, so callers must not count on a later call.
        callback(std::move(result));
        return;
    }
    TokenAuthenticator* authenticator = m_authenticator.get();
    // The authenticator calls back only while it lives, and it lives as long
    // as this interceptor.
    authenticator->authenticate([authenticator, request, callback = std::move(callback)](Result<Unit, Error> outcome) {
        Result<QNetworkRequest, Error> result;
        // Only the message survives the rewrapping; the receiver can't read a ServerError's code
        // from it.
        if (outcome.error)
            result.error = std::make_shared<RuntimeError>(outcome.error->message());
        else
            result.value = authenticator->authorize(request);
        callback(std::move(result));
    });
}

} // namespace torvane
