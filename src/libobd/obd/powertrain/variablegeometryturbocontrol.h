#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x71: commanded and actual variable geometry turbo position and the
// control status of turbos A and B.
class OBD_EXPORT VariableGeometryTurboControl : public PowertrainParameter {
public:
    VariableGeometryTurboControl(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~VariableGeometryTurboControl() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Positions in percent; status codes 1 to 3 (0 when not reported).
    double commandedPositionA(const IEcu& ecu) const;
    double positionA(const IEcu& ecu) const;
    int statusA(const IEcu& ecu) const;
    double commandedPositionB(const IEcu& ecu) const;
    double positionB(const IEcu& ecu) const;
    int statusB(const IEcu& ecu) const;

    static std::string statusText(int status);

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    EcuRecords<ControlRecord> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
