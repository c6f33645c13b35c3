#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"
#include "services/account/handlerqueue.h"

#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace torvane {

class TokenRepository;

// Keeps the bearer token of one user router fresh: one refresh at a time;
// requests that need a token while it runs wait (at most 7) and all hear the
// same outcome when it ends. A waiter beyond that fails at once.
class TokenAuthenticator {
public:
    using Callback = std::function<void(Result<Unit, Error>)>;

    static constexpr int kQueueCapacity = 8;

    explicit TokenAuthenticator(std::shared_ptr<TokenRepository> repository);
    ~TokenAuthenticator();
    TokenAuthenticator(const TokenAuthenticator&) = delete;
    TokenAuthenticator& operator=(const TokenAuthenticator&) = delete;

    // Starts a forced refresh or joins the one under way; the callback gets a
    // Unit, or a RuntimeError "Failed to authenticate". Never called once the
    // authenticator is gone.
    void authenticate(Callback callback);

    // Requests to the application and oauth endpoints go without a token.
    static bool needsAuthorization(const QString& url);
    bool needsRefresh(const std::shared_ptr<QNetworkRequest>& request) const;
    // Sets "Authorization: Bearer <access token>" where a token is needed.
    std::shared_ptr<QNetworkRequest> authorize(const std::shared_ptr<QNetworkRequest>& request) const;

private:
    void finish(bool refreshed);

    std::shared_ptr<TokenRepository> m_repository;
    bool m_inProgress = false;
    std::mutex m_mutex;
    HandlerQueue<Callback> m_queue{kQueueCapacity};
    std::shared_ptr<bool> m_alive;
};

} // namespace torvane
