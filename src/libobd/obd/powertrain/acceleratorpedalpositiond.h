#pragma once

#include "obd/powertrain/acceleratorpedalposition.h"

namespace obd {

// PID 0x49: accelerator pedal position D.
class AcceleratorPedalPositionD : public AcceleratorPedalPosition {
public:
    AcceleratorPedalPositionD(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AcceleratorPedalPositionD() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
