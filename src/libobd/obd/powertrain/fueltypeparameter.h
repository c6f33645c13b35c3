#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// fuelType
class FuelTypeParameter : public PowertrainParameter {
public:
    FuelTypeParameter(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~FuelTypeParameter() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // One text; none for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // PID 0x51: the fuel type the vehicle uses.
    int fuelType(IEcu const& ecu) const;
    static std::string fuelTypeText(int fuelType);

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, int> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
