#pragma once

#include <cstdint>
#include <memory>

#include "obd/ecus/iecu.h"
#include "obd/scheduling/iquery.h"

namespace obd {

// Runs the freeze-frame detection of one ECU as a work item, so it can go
// through the dispatcher like any other request.
class FreezeFrameConfigurationQuery : public IQuery {
public:
    FreezeFrameConfigurationQuery(EcuId ecuId, uint8_t frame);

    // Success when the proxy knows the ECU and its detection succeeds.
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;

private:
    EcuId m_ecuId;
    uint8_t m_frame;
};

} // namespace obd
