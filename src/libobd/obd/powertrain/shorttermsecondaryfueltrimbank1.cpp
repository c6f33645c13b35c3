/*
 * Ties the shared FuelTrim base to the bank 1 short term secondary sensor PID and its two bank
 * labels; the title passed to titled is what tells its description from the plain trim's.
 */
#include "obd/powertrain/shorttermsecondaryfueltrimbank1.h"

namespace obd {

ShortTermSecondaryFuelTrimBank1::ShortTermSecondaryFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_SHORT_TERM_SECONDARY_FUEL_TRIM_BANK1, mode, frame, "Bank 1", "Bank 3")
{
}

ShortTermSecondaryFuelTrimBank1::~ShortTermSecondaryFuelTrimBank1() = default;

ParameterIdentifier::Id ShortTermSecondaryFuelTrimBank1::pid()
{
    return ParameterIdentifier::PID_SHORT_TERM_SECONDARY_FUEL_TRIM_BANK1;
}

std::string ShortTermSecondaryFuelTrimBank1::description()
{
    return titled("Short Term Secondary O2 Sensor Fuel Trim");
}

} // namespace obd
