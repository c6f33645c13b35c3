#pragma once

#include "obd/powertrain/acceleratorpedalposition.h"

namespace obd {

// PID 0x4A: accelerator pedal position E.
class AcceleratorPedalPositionE : public AcceleratorPedalPosition {
public:
    AcceleratorPedalPositionE(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AcceleratorPedalPositionE() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
