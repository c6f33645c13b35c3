#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x08: short term fuel trim, bank 2 (and bank 4 in byte B).
class ShortTermFuelTrimBank2 : public FuelTrim {
public:
    ShortTermFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~ShortTermFuelTrimBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
