#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PIDs 0x3C to 0x3F: catalyst temperatures, kept in whole degrees Celsius.
// The leaves give the PID and the caption.
class CatalystTemperature : public PowertrainParameter {
public:
    ~CatalystTemperature() override;

    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Whole degrees Celsius (the tenth is dropped); whole degrees Fahrenheit
    // (truncated) in the imperial system. 0 for an ECU that has not answered.
    int temperature(IEcu const& ecu, UnitSystem unitSystem) const;

protected:
    CatalystTemperature(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame,
                        std::string const& caption);

    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, int> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
