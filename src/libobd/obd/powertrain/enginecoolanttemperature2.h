/*
 * Declares a parameter that holds two coolant temperatures for each ECU; a payload is decoded
 * first, and the const getters then look up the stored result.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x67: engine coolant temperature of sensors 1 and 2.
class OBD_EXPORT EngineCoolantTemperature2 : public PowertrainParameter {
public:
    EngineCoolantTemperature2(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~EngineCoolantTemperature2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // °C or °F; 0 when not reported.
    int temperatureSensor1(const IEcu& ecu, UnitSystem unitSystem) const;
    int temperatureSensor2(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<int32_t>, 2>; // °C

    // Stays in Celsius whatever unit a caller asks for, so one record serves both unit systems.
    EcuRecords<Record> m_records;
    // Filled once by the constructor; the position in the list is the sub-value index.
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
