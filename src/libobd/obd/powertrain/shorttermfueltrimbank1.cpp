/*
 * Ties the shared FuelTrim base to the bank 1 short term PID and hands it the labels for its two
 * banks; no decoding or storage is done here.
 */
#include "obd/powertrain/shorttermfueltrimbank1.h"

namespace obd {

ShortTermFuelTrimBank1::ShortTermFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_SHORT_TERM_FUEL_TRIM_BANK1, mode, frame, "Bank 1", "Bank 3")
{
}

ShortTermFuelTrimBank1::~ShortTermFuelTrimBank1() = default;

ParameterIdentifier::Id ShortTermFuelTrimBank1::pid()
{
    return ParameterIdentifier::PID_SHORT_TERM_FUEL_TRIM_BANK1;
}

std::string ShortTermFuelTrimBank1::description()
{
    return titled("Short Term Fuel Trim");
}

} // namespace obd
