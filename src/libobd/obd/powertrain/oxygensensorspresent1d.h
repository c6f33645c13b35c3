#pragma once

#include "obd/powertrain/oxygensensorspresent.h"

namespace obd {

// PID 0x1D: oxygen sensors present, four banks of up to two sensors, two bits per bank.
class OxygenSensorsPresent1d : public OxygenSensorsPresent {
public:
    OxygenSensorsPresent1d(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorsPresent1d() override;

    ParameterIdentifier::Id pid() override;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;
};

} // namespace obd
