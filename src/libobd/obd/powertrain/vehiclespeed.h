#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x0D: vehicle speed.
class OBD_EXPORT VehicleSpeed : public PowertrainParameter {
public:
    VehicleSpeed(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~VehicleSpeed() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // km/h, or mph truncated toward zero; 0 when the ECU did not answer.
    unsigned speed(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    std::map<EcuId, unsigned> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
