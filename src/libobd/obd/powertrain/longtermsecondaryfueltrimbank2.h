#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x58: long term secondary oxygen sensor fuel trim, bank 2 (and bank 4 in byte B).
class LongTermSecondaryFuelTrimBank2 : public FuelTrim {
public:
    LongTermSecondaryFuelTrimBank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~LongTermSecondaryFuelTrimBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
