/*
 * Requests one oxygen-sensor test and keeps the decoded record per ECU; fromBytes fills the map
 * that getResult reads, so getResult finds nothing for an ECU until one of its answers was
 * accepted.
 */
#include "obd/parameters/oxygensensortestresult.h"

#include "common/tracelogger.h"

namespace obd {

OxygenSensorTestResult::OxygenSensorTestResult(uint8_t tid, OxygenSensorLocation location)
    : m_tid(tid)
    , m_location(location)
{
}

OxygenSensorTestResult::~OxygenSensorTestResult() = default;

std::vector<uint8_t> OxygenSensorTestResult::getRequestData() const
{
    return {0x05, m_tid, OxygenSensorLocationToMask(m_location)};
}

std::vector<uint8_t> OxygenSensorTestResult::getSignature() const
{
    return {0x45, m_tid, OxygenSensorLocationToMask(m_location)};
}

std::shared_ptr<OxygenSensorMonitorDataModel> OxygenSensorTestResult::getResult(const std::shared_ptr<IEcu>& ecu) const
{
    auto it = m_results.find(ecu->id());
    if (it == m_results.end()) {
        LOG_ERROR << "invalid ECU id " << ecu->id();
        return nullptr;
    }
    return it->second;
}

bool OxygenSensorTestResult::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // Bytes 0 to 2 repeat the signature, so the value at index 3 needs at least four bytes.
    if (answer.size() <= 3) {
        LOG_FATAL << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    std::shared_ptr<OxygenSensorMonitorDataModel> record;
    // With limits 0 and 255 no byte can be out of range, so the status of these TIDs is always 0.
    if (m_tid >= 0x01 && m_tid <= 0x04) {
        // Constant thresholds: the value alone, judged against the full byte range.
        record = OxygenSensorMonitorDataModel::build(m_tid, answer[3], 0, 255);
    } else {
        if (answer.size() < 6) {
            LOG_FATAL << "TID " << static_cast<unsigned>(m_tid) << ": invalid number of data bytes: " << answer.size();
            return false;
        }
        record = OxygenSensorMonitorDataModel::build(m_tid, answer[3], answer[4], answer[5]);
    }
    // Reached only by accepted answers; a refused one leaves the ECU's earlier record in place.
    m_results[ecu->id()] = record;
    return true;
}

} // namespace obd
