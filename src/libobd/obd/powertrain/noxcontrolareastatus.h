#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x7D: where the engine runs with respect to the not-to-exceed control area for NOx.
class NOxControlAreaStatus : public PowertrainParameter {
public:
    NOxControlAreaStatus(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~NOxControlAreaStatus() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Area status 1 to 4; 0 when the ECU did not report one.
    int status(const IEcu& ecu) const;
    static std::string statusText(int status);

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    std::map<EcuId, int32_t> m_status;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
