#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x44: commanded fuel/air equivalence ratio, scaled by the full-scale
// value the ECU announces (PID 0x4F), 2 by default.
class CommandedFar : public PowertrainParameter {
public:
    CommandedFar(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~CommandedFar() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    // The range follows the ECU's current full-scale value.
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // The ratio (lambda); 0 for an ECU that has not answered.
    double equivalenceRatio(IEcu const& ecu) const;

    // Decodes one ECU's payload and returns the bytes used (2), or -1 when it
    // is too short. Public so that the lambda source can feed it the part of a
    // combined answer that belongs to this PID.
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, double> m_values;
};

} // namespace obd
