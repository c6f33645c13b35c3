/*
 * Gives AcceleratorPedalPosition the PID and caption of pedal position D and leaves the rest of
 * the work to that base class.
 */
#include "obd/powertrain/acceleratorpedalpositiond.h"

namespace {
// One constant serves the constructor and description(), so both use the same text.
const char* const ACCELERATORPEDALPOSITIOND_CAPTION = "Accelerator Pedal Position D";
}

namespace obd {

AcceleratorPedalPositionD::AcceleratorPedalPositionD(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AcceleratorPedalPosition(ecu, ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_D, mode, frame,
                               ACCELERATORPEDALPOSITIOND_CAPTION)
{
}

AcceleratorPedalPositionD::~AcceleratorPedalPositionD() = default;

ParameterIdentifier::Id AcceleratorPedalPositionD::pid()
{
    return ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_D;
}

std::string AcceleratorPedalPositionD::description()
{
    return ACCELERATORPEDALPOSITIOND_CAPTION;
}

} // namespace obd
