#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x09: long term fuel trim, bank 2 (and bank 4 in byte B).
class LongTermFuelTrimBank2 : public FuelTrim {
public:
    LongTermFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~LongTermFuelTrimBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
