#pragma once

#include <memory>

#include "obd/link/transactionresult.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// One request-answer cycle against the device proxy.
class IQuery {
public:
    virtual ~IQuery() = default;
    virtual TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) = 0;
};

} // namespace obd
