/*
 * Gives AcceleratorPedalPosition the PID and caption of pedal position F and leaves the rest of
 * the work to that base class.
 */
#include "obd/powertrain/acceleratorpedalpositionf.h"

namespace {
// Kept in one place because the constructor and description() have to give the same text.
const char* const ACCELERATORPEDALPOSITIONF_CAPTION = "Accelerator Pedal Position F";
}

namespace obd {

AcceleratorPedalPositionF::AcceleratorPedalPositionF(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AcceleratorPedalPosition(ecu, ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_F, mode, frame,
                               ACCELERATORPEDALPOSITIONF_CAPTION)
{
}

AcceleratorPedalPositionF::~AcceleratorPedalPositionF() = default;

ParameterIdentifier::Id AcceleratorPedalPositionF::pid()
{
    return ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_F;
}

std::string AcceleratorPedalPositionF::description()
{
    return ACCELERATORPEDALPOSITIONF_CAPTION;
}

} // namespace obd
