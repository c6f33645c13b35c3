#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/obdexport.h"
#include "obd/parameters/monitortestitem.h"

namespace obd {

// Service 06 results of one monitor identifier (CAN) or test identifier
// (legacy buses). Keeps, per ECU, the groups whose parsers give the items.
class MonitorTestResult : public ObdParameter {
public:
    OBD_EXPORT explicit MonitorTestResult(uint8_t mid);
    OBD_EXPORT ~MonitorTestResult() override;

    std::vector<uint8_t> getRequestData() const override;
    // A copy of the groups of that ECU; empty, with an ERROR line, when the
    // ECU gave no valid answer.
    OBD_EXPORT std::vector<std::shared_ptr<ObdMonitorTestItem>> getItems(IEcu const& ecu) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool parseFromCanBus(EcuId id, const std::vector<uint8_t>& answer);
    bool parseFromNonCanBus(EcuId id, const std::vector<uint8_t>& answer);
    std::string descriptionCan() const;
    static std::string descriptionSae(uint8_t component);

    uint8_t m_mid;
    std::map<EcuId, std::vector<std::shared_ptr<ObdMonitorTestItem>>> m_results;
};

} // namespace obd
