#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x4F: the full-scale values the ECU announces for the equivalence
// ratio, the oxygen-sensor voltage and current and the intake manifold
// pressure. A zero byte or a missing answer means the standard scaling.
class TestEquipmentConfiguration1 : public PowertrainParameter {
public:
    TestEquipmentConfiguration1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~TestEquipmentConfiguration1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // Always empty: the maxima are no live values.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Default 2.
    unsigned equivalenceRatioMax(IEcu const& ecu) const;
    // Volts; default 8.
    unsigned oxygenSensorVoltageMax(IEcu const& ecu) const;
    // Milliamperes; default 128.
    unsigned oxygenSensorCurrentMax(IEcu const& ecu) const;
    // kPa; default 255.
    unsigned intakeManifoldAbsolutePressureMax(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    struct Maxima {
        uint32_t equivalenceRatio;
        uint32_t oxygenSensorVoltage;
        uint32_t oxygenSensorCurrent;
        uint32_t intakeManifoldAbsolutePressure;
    };

    std::map<unsigned int, Maxima> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
