/*
 * Supplies the PID and the caption for turbocharger A; the base class does all the decoding and
 * asks pid() again when it builds values, so constructor and pid() must agree.
 */
#include "obd/powertrain/turbochargeratemperature.h"

namespace obd {

TurbochargerATemperature::TurbochargerATemperature(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : TurbochargerTemperature(ecu, ParameterIdentifier::PID_TURBOCHARGER_A_TEMPERATURE, mode, frame)
{
}

TurbochargerATemperature::~TurbochargerATemperature() = default;

ParameterIdentifier::Id TurbochargerATemperature::pid()
{
    return ParameterIdentifier::PID_TURBOCHARGER_A_TEMPERATURE;
}

std::string TurbochargerATemperature::description()
{
    return "Turbocharger A Temperature";
}

} // namespace obd
