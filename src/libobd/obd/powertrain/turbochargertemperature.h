#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PIDs 0x75 and 0x76: compressor inlet and outlet and turbine inlet and outlet
// temperature of one turbocharger. The leaves give the PID and the caption.
class OBD_EXPORT TurbochargerTemperature : public PowertrainParameter {
public:
    ~TurbochargerTemperature() override;

    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Whole °C or °F; 0 when not reported.
    int compressorInletTemperature(const IEcu& ecu, UnitSystem unitSystem) const;
    int compressorOutletTemperature(const IEcu& ecu, UnitSystem unitSystem) const;
    int turbineInletTemperature(const IEcu& ecu, UnitSystem unitSystem) const;
    int turbineOutletTemperature(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    TurbochargerTemperature(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame);

    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<int32_t>, 4>; // °C

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
