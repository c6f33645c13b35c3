#pragma once

#include "obd/powertrain/multivaluerecords.h"

namespace obd {

// PID 0x65: power take-off, transmission, glow plug lamp and recommended gear
// states, each behind its support bit.
class AuxiliaryIo : public PowertrainParameter {
public:
    AuxiliaryIo(const IEcu& ecu, ObdMode mode, uint8_t frame);
    ~AuxiliaryIo() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(const IEcu& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(const IEcu& ecu, UnitSystem unitSystem) override;

    // States 1 (bit clear) or 2 (bit set); 0 when not reported.
    int powerTakeOffStatus(const IEcu& ecu) const;
    int automaticTransmissionStatus(const IEcu& ecu) const;
    int manualTransmissionStatus(const IEcu& ecu) const;
    int glowPlugLampStatus(const IEcu& ecu) const;
    // 0 (neutral) to 15; -1 when not reported.
    int recommendedGear(const IEcu& ecu) const;

    static std::string onOffText(int state);
    static std::string automaticTransmissionText(int state);
    static std::string manualTransmissionText(int state);
    static std::string gearText(int gear);

protected:
    int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) override;

private:
    using Record = std::array<SubValue<int32_t>, 5>;

    EcuRecords<Record> m_records;
    std::vector<std::shared_ptr<SensorInfo const>> m_sensors;
};

} // namespace obd
