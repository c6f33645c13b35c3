#pragma once

#include "obd/powertrain/turbochargertemperature.h"

namespace obd {

// PID 0x75: temperatures of turbocharger A.
class OBD_EXPORT TurbochargerATemperature : public TurbochargerTemperature {
public:
    TurbochargerATemperature(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~TurbochargerATemperature() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
