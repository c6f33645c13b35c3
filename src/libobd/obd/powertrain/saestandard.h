#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x1C: the OBD requirements the vehicle or engine is certified to.
class SaeStandard : public PowertrainParameter {
public:
    SaeStandard(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~SaeStandard() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // One text; none for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // 1 to 52; 0 for an unknown code or an ECU that has not answered.
    unsigned standard(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, int> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

// The name of an OBD standard, 0 ("Invalid OBD standard") to 52; "NA" outside.
std::string ObdStandardToString(int standard);

} // namespace obd
