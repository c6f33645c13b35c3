#pragma once

#include "obd/powertrain/fueltrim.h"

namespace obd {

// PID 0x56: long term secondary oxygen sensor fuel trim, bank 1 (and bank 3 in byte B).
class LongTermSecondaryFuelTrimBank1 : public FuelTrim {
public:
    LongTermSecondaryFuelTrimBank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~LongTermSecondaryFuelTrimBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
