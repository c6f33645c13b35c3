#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// Wide-range oxygen sensors with a current (PIDs 0x34 to 0x3B): AB the
// equivalence ratio, CD the signed current, both scaled by the full-scale
// values the ECU announces (PID 0x4F). The leaves give the PID and the caption.
class OxygenSensorErc : public PowertrainParameter {
public:
    ~OxygenSensorErc() override;

    // Ratio and current, with the ranges of the ECU's current full-scale values.
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // 0 for an ECU that has not answered.
    double equivalenceRatio(IEcu const& ecu) const;
    // Milliamperes (negative below the mid-point); 0 for an ECU that has not answered.
    double current(IEcu const& ecu) const;

    // Decodes one ECU's payload and returns the bytes used (4), or -1 when it
    // is too short. Public so that the lambda source can feed it the part of a
    // combined answer that belongs to this PID.
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

protected:
    OxygenSensorErc(IEcu const& ecu, ObdMode mode, uint8_t frame);

private:
    struct Reading {
        double current;
        double ratio;
    };

    std::map<unsigned int, Reading> m_values;
};

} // namespace obd
