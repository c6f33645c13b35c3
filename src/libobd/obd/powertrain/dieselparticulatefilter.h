#pragma once

#include "obd/obdexport.h"
#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PIDs 0x7A and 0x7B: delta, inlet and outlet pressure of the diesel
// particulate filter of one bank. The leaves give the PID and the caption.
class OBD_EXPORT DieselParticulateFilter : public PowertrainParameter {
public:
    ~DieselParticulateFilter() override;

    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // kPa or psi (the delta signed); 0 when not reported.
    double deltaPressure(const IEcu& ecu, UnitSystem unitSystem) const;
    double inletPressure(const IEcu& ecu, UnitSystem unitSystem) const;
    double outletPressure(const IEcu& ecu, UnitSystem unitSystem) const;

protected:
    DieselParticulateFilter(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame);

    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<double>, 3>; // kPa

    double pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
