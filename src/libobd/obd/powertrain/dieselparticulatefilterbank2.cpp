/*
 * Ties the shared filter pressure decoding to bank 2; as the base uses both the constructor
 * argument and pid() to form ids, the two must name the same PID.
 */
#include "obd/powertrain/dieselparticulatefilterbank2.h"

namespace obd {

DieselParticulateFilterBank2::DieselParticulateFilterBank2(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : DieselParticulateFilter(ecu, ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_BANK2, mode, frame)
{
}

DieselParticulateFilterBank2::~DieselParticulateFilterBank2() = default;

ParameterIdentifier::Id DieselParticulateFilterBank2::pid()
{
    return ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_BANK2;
}

std::string DieselParticulateFilterBank2::description()
{
    return "Diesel Particulate Filter Bank 2";
}

} // namespace obd
