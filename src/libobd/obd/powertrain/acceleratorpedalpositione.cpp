/*
 * Gives AcceleratorPedalPosition the PID and caption of pedal position E and leaves the rest of
 * the work to that base class.
 */
#include "obd/powertrain/acceleratorpedalpositione.h"

namespace {
// Passed to the base and returned by description(), so a change here reaches both.
const char* const ACCELERATORPEDALPOSITIONE_CAPTION = "Accelerator Pedal Position E";
}

namespace obd {

AcceleratorPedalPositionE::AcceleratorPedalPositionE(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AcceleratorPedalPosition(ecu, ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_E, mode, frame,
                               ACCELERATORPEDALPOSITIONE_CAPTION)
{
}

AcceleratorPedalPositionE::~AcceleratorPedalPositionE() = default;

ParameterIdentifier::Id AcceleratorPedalPositionE::pid()
{
    return ParameterIdentifier::PID_ACCELERATOR_PEDAL_POSITION_E;
}

std::string AcceleratorPedalPositionE::description()
{
    return ACCELERATORPEDALPOSITIONE_CAPTION;
}

} // namespace obd
