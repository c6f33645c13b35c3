/*
 * Supplies the bank 1 identifier and description to the ExhaustGasTemperature base class. The
 * identifier handed to the base constructor and the one pid() returns must stay the same.
 */
#include "obd/powertrain/exhaustgastemperaturebank1.h"

namespace obd {

ExhaustGasTemperatureBank1::ExhaustGasTemperatureBank1(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : ExhaustGasTemperature(ecu, ParameterIdentifier::PID_EXHAUST_GAS_TEMPERATURE_BANK1, mode, frame)
{
}

ExhaustGasTemperatureBank1::~ExhaustGasTemperatureBank1() = default;

ParameterIdentifier::Id ExhaustGasTemperatureBank1::pid()
{
    return ParameterIdentifier::PID_EXHAUST_GAS_TEMPERATURE_BANK1;
}

std::string ExhaustGasTemperatureBank1::description()
{
    return "Exhaust Gas Temperature Bank 1";
}

} // namespace obd
