/*
 * Passes the life-cycle request to a router of its own, which delivers the answer through the
 * callback.
 */
#include "services/account/approuter.h"

#include "services/account/lifecyclerequest.h"
#include "services/account/requestinterceptor.h"
#include "services/account/router.h"

namespace torvane {

AppRouter::AppRouter()
    : m_router(std::make_unique<Router>(std::make_shared<RequestInterceptor>(nullptr)))
{
}

// Defined here because deleting the Router needs its full type, which the header lacks.
AppRouter::~AppRouter() = default;

void AppRouter::getLifeCycle(const std::shared_ptr<LifeCycleRequest>& request,
                             std::function<void(Result<LifeCycleResponse, Error>)> callback)
{
    m_router->enqueue<LifeCycleResponse>(request, std::move(callback));
}

} // namespace torvane
