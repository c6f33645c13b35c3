#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x10: mass air flow, scaled by the full-scale value the ECU announces
// (PID 0x50), 655.35 g/s by default.
class AirFlowRate : public PowertrainParameter {
public:
    AirFlowRate(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AirFlowRate() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    // The range follows the ECU's current full-scale value.
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // g/s; lb/min in the imperial system. 0 for an ECU that has not answered.
    double airFlowRate(IEcu const& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, double> m_values;
};

} // namespace obd
