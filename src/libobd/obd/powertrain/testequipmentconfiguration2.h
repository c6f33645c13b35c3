#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x50: the full-scale mass air flow the ECU announces. A zero byte or a
// missing answer means the standard scaling.
class TestEquipmentConfiguration2 : public PowertrainParameter {
public:
    TestEquipmentConfiguration2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~TestEquipmentConfiguration2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // Always empty: the maximum is no live value.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // g/s; default 655.35.
    double airFlowRateMax(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, double> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
