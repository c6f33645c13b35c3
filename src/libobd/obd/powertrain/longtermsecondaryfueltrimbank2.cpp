/*
 * Sets up the shared FuelTrim code for the long term secondary sensor trim of banks 2 and 4.
 */
#include "obd/powertrain/longtermsecondaryfueltrimbank2.h"

namespace obd {

LongTermSecondaryFuelTrimBank2::LongTermSecondaryFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_LONG_TERM_SECONDARY_FUEL_TRIM_BANK2, mode, frame, "Bank 2", "Bank 4")
{
}

LongTermSecondaryFuelTrimBank2::~LongTermSecondaryFuelTrimBank2() = default;

// Has to stay equal to the PID given to FuelTrim in the constructor.
ParameterIdentifier::Id LongTermSecondaryFuelTrimBank2::pid()
{
    return ParameterIdentifier::PID_LONG_TERM_SECONDARY_FUEL_TRIM_BANK2;
}

std::string LongTermSecondaryFuelTrimBank2::description()
{
    return titled("Long Term Secondary O2 Sensor Fuel Trim");
}

} // namespace obd
