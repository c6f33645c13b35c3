#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x7F: total engine run time, idle run time and run time with power
// take-off active, as 32-bit counters of seconds.
class OBD_EXPORT EngineRuntime2 : public PowertrainParameter {
public:
    EngineRuntime2(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~EngineRuntime2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Seconds; 0 when not reported.
    uint32_t totalRunTime(const IEcu& ecu) const;
    uint32_t totalIdleRunTime(const IEcu& ecu) const;
    uint32_t totalPtoRunTime(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<uint32_t>, 3>; // seconds

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
