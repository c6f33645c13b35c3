#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x12: commanded secondary air status, one bit of bits 0 to 3.
class SecondaryAirStatus : public PowertrainParameter {
public:
    SecondaryAirStatus(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~SecondaryAirStatus() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // One text; none for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // 0 to 3; 4 for an ECU that has not answered.
    int status(IEcu const& ecu) const;
    // The status text; "NA" for a number without one.
    static std::string statusText(int status);

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, int> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
