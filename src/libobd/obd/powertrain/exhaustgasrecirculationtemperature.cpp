/*
 * Decodes four temperatures, each sent in one of two resolutions, and keeps them in °C in one
 * record per ECU. A flag byte tells which sensors are present and which scale applies to each.
 * Slots 0 to 3 run through both sensors of bank 1 and then both of bank 2; captions, payload bytes
 * and accessors share that order. Conversion to °F happens on reading.
 */
#include "obd/powertrain/exhaustgasrecirculationtemperature.h"

namespace obd {

namespace {
// One flag byte and one data byte for each of the four sensors.
constexpr std::size_t EXHAUST_GAS_RECIRCULATION_TEMPERATURE_PAYLOAD_LENGTH = 5;
} // namespace

ExhaustGasRecirculationTemperature::ExhaustGasRecirculationTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Bank 1 - Sensor 1", "Bank 1 - Sensor 2", "Bank 2 - Sensor 1", "Bank 2 - Sensor 2"};
    // The upper limit comes from the wide range: 255 * 4 - 40 = 980 °C, which is 980 * 1.8 + 32 =
    // 1796 °F. The lower limit is -40 on both scales.
    for (int i = 0; i < 4; ++i)
        m_sensors.push_back(
            multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_EXHAUST_GAS_RECIRCULATION_TEMPERATURE, i),
                                    captions[i], UNIT_CELSIUS, -40, 980, UNIT_FAHRENHEIT, -40, 1796));
}

ExhaustGasRecirculationTemperature::~ExhaustGasRecirculationTemperature() = default;

ParameterIdentifier::Id ExhaustGasRecirculationTemperature::pid()
{
    return ParameterIdentifier::PID_EXHAUST_GAS_RECIRCULATION_TEMPERATURE;
}

std::string ExhaustGasRecirculationTemperature::description()
{
    return "Exhaust Gas Recirculation Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> ExhaustGasRecirculationTemperature::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int ExhaustGasRecirculationTemperature::fromPayload(const std::shared_ptr<IEcu>& ecu,
                                                    const std::vector<uint8_t>& payload)
{
    // This must precede the read of payload[0] and the call to obtain(); a short answer then
    // changes no record.
    if (payload.size() < EXHAUST_GAS_RECIRCULATION_TEMPERATURE_PAYLOAD_LENGTH)
        return -1;
    // Bits 0-3 name the standard range (1 °C per bit), bits 4-7 the wide
    // range (4 °C per bit) of the same byte.
    multivalue::decodeDualRange(
        m_records.obtain(*ecu), payload[0], [&](std::size_t i) { return static_cast<int32_t>(payload[1 + i]) - 40; },
        [&](std::size_t i) { return static_cast<int32_t>(payload[1 + i]) * 4 - 40; });
    // Both ranges read the same data byte and differ only in scale: a byte of 100 is 60 °C in the
    // standard range and 360 °C in the wide one. The standard range alone would end at 215 °C.
    return static_cast<int>(EXHAUST_GAS_RECIRCULATION_TEMPERATURE_PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> ExhaustGasRecirculationTemperature::values(const IEcu& ecu,
                                                                                     UnitSystem unitSystem)
{
    // An ECU without a record is passed on as a null pointer, as in the accessors below.
    return multivalue::temperatureValues(m_records.find(ecu),
                                         ParameterIdentifier::PID_EXHAUST_GAS_RECIRCULATION_TEMPERATURE, unitSystem, 0);
}

// A result of 0 can be a true temperature or a sensor that was not reported, so it does not prove
// that the sensor exists.
int ExhaustGasRecirculationTemperature::temperatureBank1Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

int ExhaustGasRecirculationTemperature::temperatureBank1Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

// Bank 2 begins at slot 2, after the two sensors of bank 1.
int ExhaustGasRecirculationTemperature::temperatureBank2Sensor1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

int ExhaustGasRecirculationTemperature::temperatureBank2Sensor2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

} // namespace obd
