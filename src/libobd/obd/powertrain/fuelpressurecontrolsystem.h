#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// Sub-values of one ECU's fuel pressure control answer.
struct FuelPressureRecord {
    SubValue<uint32_t> commandedRailPressureA; // kPa
    SubValue<uint32_t> railPressureA;          // kPa
    SubValue<int32_t> temperatureA;            // °C
    SubValue<uint32_t> commandedRailPressureB;
    SubValue<uint32_t> railPressureB;
    SubValue<int32_t> temperatureB;
};

// PID 0x6D: commanded and actual fuel rail pressure and fuel temperature of
// fuel systems A and B.
class OBD_EXPORT FuelPressureControlSystem : public PowertrainParameter {
public:
    FuelPressureControlSystem(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~FuelPressureControlSystem() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Pressures in kPa or psi, temperatures in °C or °F; 0 when not reported.
    double commandedFuelRailPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double fuelRailPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    int fuelTemperatureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double commandedFuelRailPressureB(const IEcu& ecu, UnitSystem unitSystem) const;
    double fuelRailPressureB(const IEcu& ecu, UnitSystem unitSystem) const;
    int fuelTemperatureB(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = FuelPressureRecord;

    double pressure(const IEcu& ecu, SubValue<uint32_t> Record::*member, UnitSystem unitSystem) const;
    int temperature(const IEcu& ecu, SubValue<int32_t> Record::*member, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
