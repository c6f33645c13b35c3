/*
 * Ties the shared FuelTrim base to the bank 2 short term PID, with bank 4 as the second label;
 * decoding and storage are not done here.
 */
#include "obd/powertrain/shorttermfueltrimbank2.h"

namespace obd {

ShortTermFuelTrimBank2::ShortTermFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_SHORT_TERM_FUEL_TRIM_BANK2, mode, frame, "Bank 2", "Bank 4")
{
}

ShortTermFuelTrimBank2::~ShortTermFuelTrimBank2() = default;

ParameterIdentifier::Id ShortTermFuelTrimBank2::pid()
{
    return ParameterIdentifier::PID_SHORT_TERM_FUEL_TRIM_BANK2;
}

std::string ShortTermFuelTrimBank2::description()
{
    return titled("Short Term Fuel Trim");
}

} // namespace obd
