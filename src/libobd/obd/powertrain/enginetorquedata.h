#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// Percent torque of the five operating points of one ECU.
struct EngineTorqueRecord {
    static constexpr unsigned POINTS = 5;
    int16_t percent[POINTS] = {};
};

// PID 0x64: engine percent torque at five operating points. The PID has no
// support byte: every byte is a value.
class OBD_EXPORT EngineTorqueData : public PowertrainParameter {
public:
    EngineTorqueData(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~EngineTorqueData() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Percent torque of point `index` (0 to 4); 0 when the ECU did not answer.
    double torque(const IEcu& ecu, unsigned index) const;
    double torquePoint1(const IEcu& ecu) const;
    double torquePoint2(const IEcu& ecu) const;
    double torquePoint3(const IEcu& ecu) const;
    double torquePoint4(const IEcu& ecu) const;
    double torquePoint5(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    static constexpr unsigned POINTS = EngineTorqueRecord::POINTS;
    using Record = EngineTorqueRecord;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
