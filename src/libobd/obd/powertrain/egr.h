#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x69: commanded and actual EGR duty cycle or position and the EGR error
// of EGR systems A and B.
class OBD_EXPORT Egr : public PowertrainParameter {
public:
    Egr(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~Egr() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Percent (the errors signed); 0 when not reported.
    double commandedEgrA(const IEcu& ecu) const;
    double actualEgrA(const IEcu& ecu) const;
    double egrErrorA(const IEcu& ecu) const;
    double commandedEgrB(const IEcu& ecu) const;
    double actualEgrB(const IEcu& ecu) const;
    double egrErrorB(const IEcu& ecu) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 6>; // percent

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
