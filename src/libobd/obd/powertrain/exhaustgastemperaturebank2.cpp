/*
 * Supplies the bank 2 identifier and description to the ExhaustGasTemperature base class. The
 * identifier handed to the base constructor and the one pid() returns must stay the same.
 */
#include "obd/powertrain/exhaustgastemperaturebank2.h"

namespace obd {

ExhaustGasTemperatureBank2::ExhaustGasTemperatureBank2(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : ExhaustGasTemperature(ecu, ParameterIdentifier::PID_EXHAUST_GAS_TEMPERATURE_BANK2, mode, frame)
{
}

ExhaustGasTemperatureBank2::~ExhaustGasTemperatureBank2() = default;

ParameterIdentifier::Id ExhaustGasTemperatureBank2::pid()
{
    return ParameterIdentifier::PID_EXHAUST_GAS_TEMPERATURE_BANK2;
}

std::string ExhaustGasTemperatureBank2::description()
{
    return "Exhaust Gas Temperature Bank 2";
}

} // namespace obd
