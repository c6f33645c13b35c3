#pragma once

#include "obd/powertrain/oxygensensorspresent.h"

namespace obd {

// PID 0x13: oxygen sensors present, two banks of up to four sensors: bits 0 to 3 bank 1, bits 4 to 7 bank 2.
class OxygenSensorsPresent13 : public OxygenSensorsPresent {
public:
    OxygenSensorsPresent13(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorsPresent13() override;

    ParameterIdentifier::Id pid() override;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;
};

} // namespace obd
