#pragma once

#include <functional>
#include <memory>

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/lifecycleresponse.h"

class QNetworkAccessManager;

namespace torvane {

class IRequest;

// The application's own requests to the web API (the life-cycle check), sent
// through a network manager of its own with the User-Agent header and no
// token. Made and used on the GUI thread. Destroying it drops every request
// still in flight; their callbacks are never called.
class AppRouter {
public:
    using LifeCycleCallback = std::function<void(Result<LifeCycleResponse, Error>)>;

    // Longest time one request may take from sending to its last byte.
    static constexpr int kTransferTimeoutMs = 30000;

    AppRouter();
    ~AppRouter();
    AppRouter(const AppRouter&) = delete;
    AppRouter& operator=(const AppRouter&) = delete;

    // Sends the request and returns at once. The callback runs once, on the
    // GUI thread, with the answer, or with a NetworkError (no answer), what
    // the server-error parser makes of an error answer, or a ParsingError (an
    // answer that is not a JSON object). The callback must not destroy the
    // router: it runs inside the reply's signal.
    void getLifeCycle(const std::shared_ptr<IRequest>& request, LifeCycleCallback callback);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace torvane
