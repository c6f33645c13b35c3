/*
 * Declares a parameter whose single answer carries four percentages, held as one fixed-size record
 * per ECU. The payload decoder fills the record, and both the value list and the four named
 * getters read from it.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x6C: commanded throttle actuator control and relative throttle position of A and B.
class OBD_EXPORT ThrottleControlPosition : public PowertrainParameter {
public:
    ThrottleControlPosition(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~ThrottleControlPosition() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Percent; 0 when not reported.
    double commandedActuatorControlA(const IEcu& ecu) const;
    // As above, 0 can also be a real reading; the getter alone can't tell the two apart.
    double relativePositionA(const IEcu& ecu) const;
    double commandedActuatorControlB(const IEcu& ecu) const;
    double relativePositionB(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 4>; // percent

    // Each record holds its sub-values in payload order, the index the getters use.
    EcuRecords<Record> m_records;
    // Built once in the constructor, in record order, and the same for every ECU.
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
