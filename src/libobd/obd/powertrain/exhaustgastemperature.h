#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PIDs 0x78 and 0x79: exhaust gas temperature sensors 1 to 4 of one bank, in
// tenths of a degree. The leaves give the PID and the caption.
class OBD_EXPORT ExhaustGasTemperature : public PowertrainParameter {
public:
    ~ExhaustGasTemperature() override;

    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // °C or °F; 0 when not reported.
    double temperatureSensor1(const IEcu& ecu, UnitSystem unitSystem) const;
    double temperatureSensor2(const IEcu& ecu, UnitSystem unitSystem) const;
    double temperatureSensor3(const IEcu& ecu, UnitSystem unitSystem) const;
    double temperatureSensor4(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    ExhaustGasTemperature(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame);

    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 4>; // °C

    // The next entry of the sensor list, with the two-byte temperature range.
    std::shared_ptr<SensorInfo const> createSensorInfo(ParameterIdentifier::Id pid, const std::string& caption) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
