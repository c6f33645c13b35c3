#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x32: evaporative system vapour pressure.
class OBD_EXPORT VaporPressure : public PowertrainParameter {
public:
    VaporPressure(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~VaporPressure() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Pa, or inches of water; 0 when the ECU did not answer.
    double pressure(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    std::map<EcuId, double> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
