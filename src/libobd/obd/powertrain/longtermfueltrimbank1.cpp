/*
 * Sets up the shared FuelTrim code for the long term trim of banks 1 and 3.
 */
#include "obd/powertrain/longtermfueltrimbank1.h"

namespace obd {

LongTermFuelTrimBank1::LongTermFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_LONG_TERM_FUEL_TRIM_BANK1, mode, frame, "Bank 1", "Bank 3")
{
}

LongTermFuelTrimBank1::~LongTermFuelTrimBank1() = default;

// Must name the same PID as the one handed to FuelTrim in the constructor.
ParameterIdentifier::Id LongTermFuelTrimBank1::pid()
{
    return ParameterIdentifier::PID_LONG_TERM_FUEL_TRIM_BANK1;
}

std::string LongTermFuelTrimBank1::description()
{
    return titled("Long Term Fuel Trim");
}

} // namespace obd
