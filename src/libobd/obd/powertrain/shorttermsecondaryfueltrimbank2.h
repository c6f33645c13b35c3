#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x57: short term secondary oxygen sensor fuel trim, bank 2 (and bank 4 in byte B).
class ShortTermSecondaryFuelTrimBank2 : public FuelTrim {
public:
    ShortTermSecondaryFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~ShortTermSecondaryFuelTrimBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
