#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x6F: turbocharger compressor inlet pressure of sensors A and B, each
// in a normal range (1 kPa per bit) or a wide range (8 kPa per bit).
class OBD_EXPORT TurbochargerCompressorInletPressure : public PowertrainParameter {
public:
    TurbochargerCompressorInletPressure(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~TurbochargerCompressorInletPressure() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // kPa or inHg; 0 when not reported.
    double pressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double pressureB(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<uint32_t>, 2>; // kPa

    double pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
