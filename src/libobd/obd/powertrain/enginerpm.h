#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"

namespace obd {

// PID 0x0C: engine speed.
class OBD_EXPORT EngineRpm : public PowertrainParameter {
public:
    EngineRpm(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~EngineRpm() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Whole revolutions per minute (quarter steps dropped). 0 for an ECU that has not answered.
    unsigned int engineRpm(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, unsigned int> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
