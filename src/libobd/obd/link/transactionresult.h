#pragma once

namespace obd {

// Outcome of one request to the vehicle, shared by the adapter driver, the
// device proxy and every query.
enum TransactionResult : int {
    TR_SUCCESS = 0,
    TR_TIMEOUT = 1,
    TR_FAILURE = 2,
};

} // namespace obd
