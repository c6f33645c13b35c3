/*
 * Decodes six one-byte temperatures from a single answer and keeps them per ECU in whole degrees
 * Celsius. fromPayload() fills the record; values() and the six getters look it up again and
 * convert to the requested unit system on the way out. Slots run through bank 1 first and then
 * bank 2, and the captions, sensor uids, payload bytes and getter indices share that order.
 */
#include "obd/powertrain/intakeairtemperature2.h"

namespace obd {

namespace {
// Byte 0 plus one byte for each of the six sensors.
constexpr std::size_t INTAKE_AIR_TEMPERATURE2_PAYLOAD_LENGTH = 7;
} // namespace

IntakeAirTemperature2::IntakeAirTemperature2(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // Position i becomes the uid index and must match payload byte 1 + i, otherwise a reading
    // appears under another sensor's caption.
    const char* captions[] = {"Bank 1 - Sensor 1", "Bank 1 - Sensor 2", "Bank 1 - Sensor 3",
                              "Bank 2 - Sensor 1", "Bank 2 - Sensor 2", "Bank 2 - Sensor 3"};
    for (int i = 0; i < 6; ++i)
        m_sensors.push_back(multivalue::narrowTemperatureInfo(
            Pid2Uid(ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE2, i), captions[i]));
}

IntakeAirTemperature2::~IntakeAirTemperature2() = default;

ParameterIdentifier::Id IntakeAirTemperature2::pid()
{
    return ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE2;
}

std::string IntakeAirTemperature2::description()
{
    return "Intake Air Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> IntakeAirTemperature2::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int IntakeAirTemperature2::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // The raw byte is offset by 40 so that it can express frost: 0 gives -40, 60 gives 20 and 255
    // gives 215 degrees Celsius. The signed type is needed for raw values below 40.
    return multivalue::decodePayload(m_records, *ecu, payload, INTAKE_AIR_TEMPERATURE2_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return static_cast<int32_t>(payload[1 + i]) - 40; });
}

std::vector<std::shared_ptr<SensorValue>> IntakeAirTemperature2::values(const IEcu& ecu, UnitSystem unitSystem)
{
    return multivalue::temperatureValues(m_records.find(ecu), ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE2,
                                         unitSystem, 0);
}

// The six getters differ in the slot they read, which is 3 * (bank - 1) + (sensor - 1).
int IntakeAirTemperature2::temperatureBank1Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

int IntakeAirTemperature2::temperatureBank1Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

int IntakeAirTemperature2::temperatureBank1Sensor3(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

// Bank 2 starts after the three slots of bank 1, hence index 3.
int IntakeAirTemperature2::temperatureBank2Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

int IntakeAirTemperature2::temperatureBank2Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 4, unitSystem);
}

int IntakeAirTemperature2::temperatureBank2Sensor3(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 5, unitSystem);
}

} // namespace obd
