#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x6B: exhaust gas recirculation temperature of sensors 1 and 2 of banks
// 1 and 2, each in the standard range (1 °C per bit) or the wide range (4 °C
// per bit).
class OBD_EXPORT ExhaustGasRecirculationTemperature : public PowertrainParameter {
public:
    ExhaustGasRecirculationTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ExhaustGasRecirculationTemperature() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // °C or °F; 0 when not reported.
    int temperatureBank1Sensor1(const IEcu& ecu, UnitSystem unitSystem) const;
    int temperatureBank1Sensor2(const IEcu& ecu, UnitSystem unitSystem) const;
    int temperatureBank2Sensor1(const IEcu& ecu, UnitSystem unitSystem) const;
    int temperatureBank2Sensor2(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<int32_t>, 4>; // °C

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
