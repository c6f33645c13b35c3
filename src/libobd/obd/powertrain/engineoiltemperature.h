#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x5C: engine oil temperature.
class EngineOilTemperature : public PowertrainParameter {
public:
    EngineOilTemperature(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~EngineOilTemperature() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Whole degrees Celsius; whole degrees Fahrenheit (truncated) in the imperial system. 0 for an ECU that has not
    // answered.
    int temperature(IEcu const& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, int> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
