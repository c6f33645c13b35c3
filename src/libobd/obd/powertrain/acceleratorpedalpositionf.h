#pragma once

#include "obd/powertrain/acceleratorpedalposition.h"

namespace obd {

// PID 0x4B: accelerator pedal position F.
class AcceleratorPedalPositionF : public AcceleratorPedalPosition {
public:
    AcceleratorPedalPositionF(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AcceleratorPedalPositionF() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
