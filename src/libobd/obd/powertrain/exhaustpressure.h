/*
 * Declares the two-bank exhaust pressure parameter. Decoded answers are kept per ECU in kPa, and
 * the unit system is chosen by the caller on each read, so the same record serves both metric and
 * imperial output.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x73: exhaust back-pressure of banks 1 and 2.
class OBD_EXPORT ExhaustPressure : public PowertrainParameter {
public:
    ExhaustPressure(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ExhaustPressure() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // kPa or psi; 0 when not reported.
    double pressureBank1(const IEcu& ecu, UnitSystem unitSystem) const;
    double pressureBank2(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 2>; // kPa

    // Shared by both bank accessors and values(); index 0 is bank 1, index 1 is bank 2.
    double pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    // Built once in the constructor and handed out unchanged by sensorInfo().
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
