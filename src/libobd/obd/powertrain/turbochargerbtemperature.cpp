/*
 * Binds the shared turbocharger temperature decoding to turbocharger B: the PID given to the base
 * constructor keys the sensor infos, the one from pid() the values, so both must match.
 */
#include "obd/powertrain/turbochargerbtemperature.h"

namespace obd {

TurbochargerBTemperature::TurbochargerBTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : TurbochargerTemperature(ecu, ParameterIdentifier::PID_TURBOCHARGER_B_TEMPERATURE, mode, frame)
{
}

TurbochargerBTemperature::~TurbochargerBTemperature() = default;

ParameterIdentifier::Id TurbochargerBTemperature::pid()
{
    return ParameterIdentifier::PID_TURBOCHARGER_B_TEMPERATURE;
}

std::string TurbochargerBTemperature::description()
{
    return "Turbocharger B Temperature";
}

} // namespace obd
