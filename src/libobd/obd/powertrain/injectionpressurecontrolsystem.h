/*
 * Declares a parameter that keeps four pressures per ECU in kPa and converts them when they are
 * read, so callers may mix unit systems without a new request. The getters return what the last
 * decoded answer left in the record.
 */
#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x6E: commanded and actual injection control pressure of systems A and B.
class OBD_EXPORT InjectionPressureControlSystem : public PowertrainParameter {
public:
    InjectionPressureControlSystem(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~InjectionPressureControlSystem() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // kPa or psi; 0 when not reported.
    double commandedInjectionControlPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double injectionPressureA(const IEcu& ecu, UnitSystem unitSystem) const;
    double commandedInjectionControlPressureB(const IEcu& ecu, UnitSystem unitSystem) const;
    double injectionPressureB(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<uint32_t>, 4>; // kPa

    // Shared by values() and the four getters; index 0 and 1 are commanded and actual for A, 2 and
    // 3 the same for B.
    double pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    // Filled once by the constructor, in record order, and handed out unchanged for whichever ECU
    // is asked about.
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
