#pragma once

#include "obd/powertrain/exhaustgastemperature.h"

namespace obd {

// PID 0x79: exhaust gas temperature sensors 1 to 4 of bank 2.
class OBD_EXPORT ExhaustGasTemperatureBank2 : public ExhaustGasTemperature {
public:
    ExhaustGasTemperatureBank2(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ExhaustGasTemperatureBank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
