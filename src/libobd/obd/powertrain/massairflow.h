/*
 * Declares a parameter that remembers the last decoded flow of two sensors for each ECU. Values
 * stay in g/s and are converted at reading time, so the unit system may change between calls.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x66: mass air flow of sensors A and B.
class OBD_EXPORT MassAirFlow : public PowertrainParameter {
public:
    MassAirFlow(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~MassAirFlow() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // g/s or lb/min; 0 when not reported.
    double sensorA(const IEcu& ecu, UnitSystem unitSystem) const;
    double sensorB(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 2>; // g/s

    // Index 0 is sensor A, 1 is sensor B; the public getters and values() share this conversion.
    double flow(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    // Created in the constructor in record order; sensorInfo() returns the same descriptions for
    // any ECU.
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
