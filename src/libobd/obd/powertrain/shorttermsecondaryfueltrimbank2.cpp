/*
 * Ties the shared FuelTrim base to the bank 2 short term secondary sensor PID, with labels for
 * banks 2 and 4; pid must return the same identifier that the constructor passes to the base.
 */
#include "obd/powertrain/shorttermsecondaryfueltrimbank2.h"

namespace obd {

ShortTermSecondaryFuelTrimBank2::ShortTermSecondaryFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : FuelTrim(ecu, ParameterIdentifier::PID_SHORT_TERM_SECONDARY_FUEL_TRIM_BANK2, mode, frame, "Bank 2", "Bank 4")
{
}

ShortTermSecondaryFuelTrimBank2::~ShortTermSecondaryFuelTrimBank2() = default;

ParameterIdentifier::Id ShortTermSecondaryFuelTrimBank2::pid()
{
    return ParameterIdentifier::PID_SHORT_TERM_SECONDARY_FUEL_TRIM_BANK2;
}

std::string ShortTermSecondaryFuelTrimBank2::description()
{
    return titled("Short Term Secondary O2 Sensor Fuel Trim");
}

} // namespace obd
