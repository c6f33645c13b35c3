#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x70: commanded and actual boost pressure and the boost control status
// of systems A and B.
class OBD_EXPORT BoostPressureControl : public PowertrainParameter {
public:
    BoostPressureControl(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~BoostPressureControl() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // Pressures in kPa or psi; status codes 1 to 3 (0 when not reported).
    double commandedBoostPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double boostPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    int statusA(const IEcu& ecu) const;
    double commandedBoostPressureB(const IEcu& ecu, UnitSystem unitSystem) const;
    double boostPressureB(const IEcu& ecu, UnitSystem unitSystem) const;
    int statusB(const IEcu& ecu) const;

    static std::string statusText(int status);

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    double pressure(const IEcu& ecu, SubValue<double> ControlRecord::*member, UnitSystem unitSystem) const;

    EcuRecords<ControlRecord> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
