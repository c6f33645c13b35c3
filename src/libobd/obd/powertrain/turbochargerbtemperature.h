#pragma once

#include "obd/powertrain/turbochargertemperature.h"

namespace obd {

// PID 0x76: temperatures of turbocharger B.
class OBD_EXPORT TurbochargerBTemperature : public TurbochargerTemperature {
public:
    TurbochargerBTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~TurbochargerBTemperature() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
