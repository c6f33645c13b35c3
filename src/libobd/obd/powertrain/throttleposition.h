/*
 * Declares a parameter with one percentage per ECU; decoding stores it, and both the value list
 * and the direct getter read the stored number.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x11: absolute throttle position.
class OBD_EXPORT ThrottlePosition : public PowertrainParameter {
public:
    ThrottlePosition(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ThrottlePosition() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Percent; 0 when the ECU did not answer.
    double position(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    // An entry exists only after a non-empty payload was decoded for that ECU.
    std::map<EcuId, double> m_values;
    // Not const here because the constructor adds the ranges after creating the object; sensorInfo
    // hands it out as const.
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
