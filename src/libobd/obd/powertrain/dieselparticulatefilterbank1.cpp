/*
 * Ties the shared filter pressure decoding to bank 1; the PID passed to the base constructor and
 * the one returned by pid() must stay equal, or values and sensors get different ids.
 */
#include "obd/powertrain/dieselparticulatefilterbank1.h"

namespace obd {

DieselParticulateFilterBank1::DieselParticulateFilterBank1(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : DieselParticulateFilter(ecu, ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_BANK1, mode, frame)
{
}

DieselParticulateFilterBank1::~DieselParticulateFilterBank1() = default;

ParameterIdentifier::Id DieselParticulateFilterBank1::pid()
{
    return ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_BANK1;
}

std::string DieselParticulateFilterBank1::description()
{
    return "Diesel Particulate Filter Bank 1";
}

} // namespace obd
