/*
 * Decodes the coolant temperatures of two sensors from one payload and keeps them per ECU in whole
 * degrees Celsius. fromPayload() fills the records; values() and the two getters read them and
 * leave the unit conversion to the shared helpers.
 */
#include "obd/powertrain/enginecoolanttemperature2.h"

namespace obd {

namespace {
// One leading byte plus one byte for each sensor.
constexpr std::size_t ENGINE_COOLANT_TEMPERATURE2_PAYLOAD_LENGTH = 3;
} // namespace

EngineCoolantTemperature2::EngineCoolantTemperature2(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    m_sensors = {
        multivalue::narrowTemperatureInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE2, 0), "Sensor 1"),
        multivalue::narrowTemperatureInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE2, 1),
                                          "Sensor 2")};
}

EngineCoolantTemperature2::~EngineCoolantTemperature2() = default;

ParameterIdentifier::Id EngineCoolantTemperature2::pid()
{
    return ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE2;
}

std::string EngineCoolantTemperature2::description()
{
    return "Engine Coolant Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineCoolantTemperature2::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int EngineCoolantTemperature2::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // The offset of 40 makes readings below zero possible: raw 0 gives -40, 130 gives 90 and 255
    // gives 215. Sensor 1 is byte 1 and sensor 2 is byte 2.
    return multivalue::decodePayload(m_records, *ecu, payload, ENGINE_COOLANT_TEMPERATURE2_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return static_cast<int32_t>(payload[1 + i]) - 40; });
}

std::vector<std::shared_ptr<SensorValue>> EngineCoolantTemperature2::values(const IEcu& ecu, UnitSystem unitSystem)
{
    return multivalue::temperatureValues(m_records.find(ecu), ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE2,
                                         unitSystem, 0);
}

int EngineCoolantTemperature2::temperatureSensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    // A result of 0 does not prove a missing report, since raw 40 also decodes to 0 °C.
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

int EngineCoolantTemperature2::temperatureSensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

} // namespace obd
