/*
 * Supplies the service 04 request and records per ECU id whether its answer held any bytes.
 */
#include "obd/parameters/cleartroublecodes.h"

#include "common/tracelogger.h"

namespace obd {

std::vector<uint8_t> ClearTroubleCodes::getRequestData() const
{
    return {0x04};
}

std::vector<uint8_t> ClearTroubleCodes::getSignature() const
{
    return {0x44};
}

bool ClearTroubleCodes::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    const bool acknowledged = !answer.empty();
    mCleared[ecu->id()] = acknowledged;
    return acknowledged;
}

// Looking up with find() adds no entry for an unknown ECU, which is logged and reported as not
// cleared.
bool ClearTroubleCodes::isCleared(IEcu const& ecu) const
{
    const auto found = mCleared.find(ecu.id());
    if (found == mCleared.end()) {
        LOG_ERROR << "invalid ECU id " << ecu.id();
        return false;
    }
    return found->second;
}

} // namespace obd
