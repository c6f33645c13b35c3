#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"

#include <QNetworkRequest>

#include <functional>
#include <memory>

namespace torvane {

class TokenAuthenticator;
class TokenRepository;

// Prepares every request of a router just before it is sent: the User-Agent
// always; with a token repository also the bearer token on the requests that
// act on the signed-in user, refreshing the token first when it is about to
// expire.
class RequestInterceptor {
public:
    using Callback = std::function<void(Result<QNetworkRequest, Error>)>;

    // Without a repository the interceptor only adds the User-Agent.
    explicit RequestInterceptor(std::shared_ptr<TokenRepository> repository);
    ~RequestInterceptor();
    RequestInterceptor(const RequestInterceptor&) = delete;
    RequestInterceptor& operator=(const RequestInterceptor&) = delete;

    // Changes the request in place and hands it to the callback, at once or
    // after a token refresh, or a RuntimeError "Failed to authenticate" when
    // no valid token could be had.
    void intercept(const std::shared_ptr<QNetworkRequest>& request, Callback callback) const;

private:
    std::unique_ptr<TokenAuthenticator> m_authenticator;
};

} // namespace torvane
