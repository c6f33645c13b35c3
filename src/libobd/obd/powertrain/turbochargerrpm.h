/*
 * Declares a parameter whose answers pass through fromPayload() into one record per ECU, from
 * which values() and the two getters read.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x74: speed of turbochargers A and B.
class OBD_EXPORT TurbochargerRpm : public PowertrainParameter {
public:
    TurbochargerRpm(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~TurbochargerRpm() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Revolutions per minute; 0 when not reported.
    unsigned rpmA(const IEcu& ecu) const;
    unsigned rpmB(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<uint32_t>, 2>; // rpm

    // Index 0 holds turbocharger A and index 1 B, in the same order as m_sensors.
    EcuRecords<Record> m_records;
    // Filled in the constructor; sensorInfo() returns the same list whichever ECU is passed.
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
