#pragma once

#include "obd/powertrain/exhaustgastemperature.h"

namespace obd {

// PID 0x78: exhaust gas temperature sensors 1 to 4 of bank 1.
class OBD_EXPORT ExhaustGasTemperatureBank1 : public ExhaustGasTemperature {
public:
    ExhaustGasTemperatureBank1(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ExhaustGasTemperatureBank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
