/*
 * Sets up the shared FuelTrim code for the long term secondary sensor trim of banks 1 and 3.
 */
#include "obd/powertrain/longtermsecondaryfueltrimbank1.h"

namespace obd {

LongTermSecondaryFuelTrimBank1::LongTermSecondaryFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_LONG_TERM_SECONDARY_FUEL_TRIM_BANK1, mode, frame, "Bank 1", "Bank 3")
{
}

LongTermSecondaryFuelTrimBank1::~LongTermSecondaryFuelTrimBank1() = default;

// Has to stay equal to the PID given to FuelTrim in the constructor.
ParameterIdentifier::Id LongTermSecondaryFuelTrimBank1::pid()
{
    return ParameterIdentifier::PID_LONG_TERM_SECONDARY_FUEL_TRIM_BANK1;
}

std::string LongTermSecondaryFuelTrimBank1::description()
{
    return titled("Long Term Secondary O2 Sensor Fuel Trim");
}

} // namespace obd
