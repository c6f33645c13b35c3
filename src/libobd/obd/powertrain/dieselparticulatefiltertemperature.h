#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x7C: diesel particulate filter inlet and outlet temperature of banks 1
// and 2, in tenths of a degree.
class OBD_EXPORT DieselParticulateFilterTemperature : public PowertrainParameter {
public:
    DieselParticulateFilterTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~DieselParticulateFilterTemperature() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // °C or °F; 0 when not reported.
    double inletTemperatureBank1(const IEcu& ecu, UnitSystem unitSystem) const;
    double outletTemperatureBank1(const IEcu& ecu, UnitSystem unitSystem) const;
    double inletTemperatureBank2(const IEcu& ecu, UnitSystem unitSystem) const;
    double outletTemperatureBank2(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 4>; // °C

    // The next entry of the sensor list, with the two-byte temperature range.
    std::shared_ptr<SensorInfo const> createSensorInfo(const std::string& caption) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
