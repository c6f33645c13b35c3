#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x2E: commanded evaporative purge.
class EvaporativePurge : public PowertrainParameter {
public:
    EvaporativePurge(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~EvaporativePurge() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Percent, 0 to 100. 0 for an ECU that has not answered.
    double percentage(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, double> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
