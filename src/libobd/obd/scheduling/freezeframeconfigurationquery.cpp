/*
 * Finds its ECU by id only when it runs, then has it detect the configuration of the stored frame.
 */
#include "obd/scheduling/freezeframeconfigurationquery.h"

namespace obd {

FreezeFrameConfigurationQuery::FreezeFrameConfigurationQuery(EcuId ecuId, uint8_t frame)
    : m_ecuId(ecuId)
    , m_frame(frame)
{
}

TransactionResult FreezeFrameConfigurationQuery::update(const std::shared_ptr<IObdProxy>& proxy)
{
    if (!proxy) {
        return TR_FAILURE;
    }
    const std::shared_ptr<IEcu> ecu = proxy->ecu(m_ecuId);
    // An unknown id yields a null pointer, which becomes failure here.
    return ecu && ecu->detectFreezeFrameConfiguration(m_frame) ? TR_SUCCESS : TR_FAILURE;
}

} // namespace obd
