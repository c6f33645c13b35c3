#pragma once

#include "obd/powertrain/dieselparticulatefilter.h"

namespace obd {

// PID 0x7A: diesel particulate filter pressures of bank 1.
class OBD_EXPORT DieselParticulateFilterBank1 : public DieselParticulateFilter {
public:
    DieselParticulateFilterBank1(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~DieselParticulateFilterBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
