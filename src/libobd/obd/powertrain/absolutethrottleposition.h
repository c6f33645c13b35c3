#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// The absolute throttle positions B and C (PIDs 0x47, 0x48) in percent.
// The leaves give the PID and the caption.
class AbsoluteThrottlePosition : public PowertrainParameter {
public:
    ~AbsoluteThrottlePosition() override;

    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Percent, 0 to 100; 0 for an ECU that has not answered.
    double position(IEcu const& ecu) const;

protected:
    AbsoluteThrottlePosition(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame,
                             std::string const& caption);

    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, double> m_values;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
