#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x55: short term secondary oxygen sensor fuel trim, bank 1 (and bank 3 in byte B).
class ShortTermSecondaryFuelTrimBank1 : public FuelTrim {
public:
    ShortTermSecondaryFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~ShortTermSecondaryFuelTrimBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
