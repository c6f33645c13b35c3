#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/lifecycleresponse.h"

#include <functional>
#include <memory>

namespace torvane {

class LifeCycleRequest;
class Router;

// The application's own request to the web API, the life-cycle check, sent
// with the User-Agent and no token. GUI thread only; destroying it drops the
// request in flight without calling back.
class AppRouter {
public:
    AppRouter();
    ~AppRouter();
    AppRouter(const AppRouter&) = delete;
    AppRouter& operator=(const AppRouter&) = delete;

    // Returns at once; the callback runs once with the answer (read
    // leniently: an empty or garbled body gives empty texts) or the error.
    void getLifeCycle(const std::shared_ptr<LifeCycleRequest>& request,
                      std::function<void(Result<LifeCycleResponse, Error>)> callback);

private:
    std::unique_ptr<Router> m_router;
};

} // namespace torvane
