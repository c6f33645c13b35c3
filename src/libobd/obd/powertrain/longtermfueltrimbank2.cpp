/*
 * Sets up the shared FuelTrim code for the long term trim of banks 2 and 4.
 */
#include "obd/powertrain/longtermfueltrimbank2.h"

namespace obd {

LongTermFuelTrimBank2::LongTermFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_LONG_TERM_FUEL_TRIM_BANK2, mode, frame, "Bank 2", "Bank 4")
{
}

LongTermFuelTrimBank2::~LongTermFuelTrimBank2() = default;

// Must name the same PID as the one handed to FuelTrim in the constructor.
ParameterIdentifier::Id LongTermFuelTrimBank2::pid()
{
    return ParameterIdentifier::PID_LONG_TERM_FUEL_TRIM_BANK2;
}

std::string LongTermFuelTrimBank2::description()
{
    return titled("Long Term Fuel Trim");
}

} // namespace obd
