#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// Narrow-band oxygen sensors (PIDs 0x14 to 0x1B): byte A the output voltage,
// byte B the short-term fuel trim taken from that sensor, or 0xFF when the
// sensor does not take part in the trim. The leaves give the PID and the
// caption, which depends on the ECU's sensor layout.
class OxygenSensor : public PowertrainParameter {
public:
    ~OxygenSensor() override;

    // Voltage and trim, always both.
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered; the trim only when the last
    // answer carried one.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Volts; 0 for an ECU that has not answered.
    double voltage(IEcu const& ecu) const;
    // Percent; 0 for an ECU that has not answered or whose last answer
    // carried no trim.
    double shortTermFuelTrim(IEcu const& ecu) const;

protected:
    OxygenSensor(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame);

    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    struct Reading {
        double voltage;
        bool trimPresent;
        double trim;
    };

    std::map<unsigned int, Reading> m_values;
    std::shared_ptr<SensorInfo const> m_voltageInfo;
    std::shared_ptr<SensorInfo const> m_trimInfo;
};

} // namespace obd
