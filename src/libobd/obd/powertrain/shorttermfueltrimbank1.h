#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x06: short term fuel trim, bank 1 (and bank 3 in byte B).
class ShortTermFuelTrimBank1 : public FuelTrim {
public:
    ShortTermFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~ShortTermFuelTrimBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
