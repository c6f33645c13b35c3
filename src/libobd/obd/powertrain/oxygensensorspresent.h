#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// The oxygen-sensor locations an ECU reports (PIDs 0x13 and 0x1D), one bit per
// location. The leaves give the PID and the bit layout.
class OxygenSensorsPresent : public PowertrainParameter {
public:
    ~OxygenSensorsPresent() override;

    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // One text value, the short names joined by ", "; none for an ECU that has
    // not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Replaces `out` with the ECU's locations and returns true; false, with
    // `out` untouched, for an ECU that has not answered.
    bool locations(IEcu const& ecu, std::vector<OxygenSensorLocation>& out) const;

protected:
    OxygenSensorsPresent(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame);

    // Stores the locations of the set bits of `sensors` for the ECU, bit i
    // standing for bitLocations[i].
    void store(IEcu const& ecu, uint8_t sensors, const OxygenSensorLocation (&bitLocations)[8]);

private:
    std::map<unsigned int, std::vector<OxygenSensorLocation>> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

// "B1S1" to "B4S2"; an empty text for a value that is no location.
std::string OxygenSensorLocationToString(OxygenSensorLocation location);

} // namespace obd
