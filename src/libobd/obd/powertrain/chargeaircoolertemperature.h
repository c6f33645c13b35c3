#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x77: charge air cooler temperature of sensors 1 and 2 of banks 1 and 2.
class OBD_EXPORT ChargeAirCoolerTemperature : public PowertrainParameter {
public:
    ChargeAirCoolerTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ChargeAirCoolerTemperature() override;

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

    // The next entry of the sensor list, with the one-byte temperature range.
    std::shared_ptr<SensorInfo const> createSensorInfo(const std::string& caption) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
