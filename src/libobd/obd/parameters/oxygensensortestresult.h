#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/obdexport.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"

namespace obd {

// Service 05: the result of one oxygen-sensor test (TID) of one sensor.
// Keeps one record per answering ECU.
class OxygenSensorTestResult : public ObdParameter {
public:
    OBD_EXPORT OxygenSensorTestResult(uint8_t tid, OxygenSensorLocation location);
    OBD_EXPORT ~OxygenSensorTestResult() override;

    // {05, TID, sensor mask}
    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    // The record of that ECU; empty, with an ERROR line, when it gave none.
    OBD_EXPORT std::shared_ptr<OxygenSensorMonitorDataModel> getResult(const std::shared_ptr<IEcu>& ecu) const;

protected:
    OBD_EXPORT std::vector<uint8_t> getSignature() const override;
    OBD_EXPORT bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    uint8_t m_tid;
    OxygenSensorLocation m_location;
    std::map<EcuId, std::shared_ptr<OxygenSensorMonitorDataModel>> m_results;
};

} // namespace obd
