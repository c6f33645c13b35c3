#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x07: long term fuel trim, bank 1 (and bank 3 in byte B).
class LongTermFuelTrimBank1 : public FuelTrim {
public:
    LongTermFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~LongTermFuelTrimBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
