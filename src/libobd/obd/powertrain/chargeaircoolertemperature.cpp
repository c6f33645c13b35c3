/*
 * Decodes four one-byte temperatures from a single answer and keeps them per ECU. fromPayload()
 * has the multivalue helper fill m_records, and values() and the four getters read from there, so
 * they have nothing to report for an ECU until its answer has been decoded. A sensor is known by
 * its index 0 to 3, and that index must mean the same sensor in the captions, the payload and the
 * getters.
 */
#include "obd/powertrain/chargeaircoolertemperature.h"

namespace obd {

namespace {
// One leading byte plus four temperature bytes; the decoder below reads payload[1] to payload[4].
constexpr std::size_t CHARGE_AIR_COOLER_TEMPERATURE_PAYLOAD_LENGTH = 5;
} // namespace

ChargeAirCoolerTemperature::ChargeAirCoolerTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // The order of the captions fixes the index of each sensor, so it must match the byte order in
    // the payload and the indices used by the getters.
    for (const char* caption : {"Bank 1 - Sensor 1", "Bank 1 - Sensor 2", "Bank 2 - Sensor 1", "Bank 2 - Sensor 2"})
        m_sensors.push_back(createSensorInfo(caption));
}

ChargeAirCoolerTemperature::~ChargeAirCoolerTemperature() = default;

std::shared_ptr<SensorInfo const> ChargeAirCoolerTemperature::createSensorInfo(const std::string& caption) const
{
    // The current list size serves as the sensor number, so the info must be created before it is
    // appended: the first caption gets 0, the last 3.
    return multivalue::narrowTemperatureInfo(
        Pid2Uid(ParameterIdentifier::PID_CHARGE_AIR_COOLER_TEMPERATURE, static_cast<int>(m_sensors.size())), caption);
}

ParameterIdentifier::Id ChargeAirCoolerTemperature::pid()
{
    return ParameterIdentifier::PID_CHARGE_AIR_COOLER_TEMPERATURE;
}

std::string ChargeAirCoolerTemperature::description()
{
    return "Charge Air Cooler Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> ChargeAirCoolerTemperature::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int ChargeAirCoolerTemperature::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Index i skips the leading byte, and the offset of 40 allows negative readings: a raw 0 gives
    // -40 °C, 90 gives 50 °C and 255 gives 215 °C.
    return multivalue::decodePayload(m_records, *ecu, payload, CHARGE_AIR_COOLER_TEMPERATURE_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return static_cast<int32_t>(payload[1 + i]) - 40; });
}

std::vector<std::shared_ptr<SensorValue>> ChargeAirCoolerTemperature::values(const IEcu& ecu, UnitSystem unitSystem)
{
    return multivalue::temperatureValues(m_records.find(ecu), ParameterIdentifier::PID_CHARGE_AIR_COOLER_TEMPERATURE,
                                         unitSystem, 0);
}

int ChargeAirCoolerTemperature::temperatureBank1Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

int ChargeAirCoolerTemperature::temperatureBank1Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

int ChargeAirCoolerTemperature::temperatureBank2Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

int ChargeAirCoolerTemperature::temperatureBank2Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

} // namespace obd
