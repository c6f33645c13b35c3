#pragma once

#include "obd/powertrain/dieselparticulatefilter.h"

namespace obd {

// PID 0x7B: diesel particulate filter pressures of bank 2.
class OBD_EXPORT DieselParticulateFilterBank2 : public DieselParticulateFilter {
public:
    DieselParticulateFilterBank2(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~DieselParticulateFilterBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
