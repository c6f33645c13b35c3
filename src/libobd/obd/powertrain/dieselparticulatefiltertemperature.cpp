/*
 * Decodes four two-byte temperatures from one payload and keeps them per ECU in degrees Celsius.
 * fromPayload() fills the records; values() and the getters read them and pass the wanted unit
 * system on for conversion. Captions, payload words and getter indexes share one order: inlet then
 * outlet of bank 1, then the same for bank 2.
 */
#include "obd/powertrain/dieselparticulatefiltertemperature.h"

namespace obd {

namespace {
// One leading byte plus four two-byte words.
constexpr std::size_t DIESEL_PARTICULATE_FILTER_TEMPERATURE_PAYLOAD_LENGTH = 9;
} // namespace

DieselParticulateFilterTemperature::DieselParticulateFilterTemperature(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // Each entry must be appended before the next one is created, because createSensorInfo()
    // numbers it by the current list size.
    for (const char* caption : {"Inlet Temperature Bank 1", "Outlet Temperature Bank 1", "Inlet Temperature Bank 2",
                                "Outlet Temperature Bank 2"})
        m_sensors.push_back(createSensorInfo(caption));
}

DieselParticulateFilterTemperature::~DieselParticulateFilterTemperature() = default;

std::shared_ptr<SensorInfo const> DieselParticulateFilterTemperature::createSensorInfo(const std::string& caption) const
{
    // The size is read before the new entry is appended, so it equals that entry's index: 0 for
    // the first caption, 3 for the last.
    return multivalue::wideTemperatureInfo(
        Pid2Uid(ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_TEMPERATURE, static_cast<int>(m_sensors.size())),
        caption);
}

ParameterIdentifier::Id DieselParticulateFilterTemperature::pid()
{
    return ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_TEMPERATURE;
}

std::string DieselParticulateFilterTemperature::description()
{
    return "Diesel Particulate Filter Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> DieselParticulateFilterTemperature::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int DieselParticulateFilterTemperature::fromPayload(const std::shared_ptr<IEcu>& ecu,
                                                    const std::vector<uint8_t>& payload)
{
    // Word i starts at byte 1 + 2 * i, so the last one covers bytes 7 and 8. The offset of 40
    // allows readings below zero: raw 0 gives -40.0, raw 650 gives 25.0 and raw 65535 gives
    // 6513.5.
    return multivalue::decodePayload(
        m_records, *ecu, payload, DIESEL_PARTICULATE_FILTER_TEMPERATURE_PAYLOAD_LENGTH,
        [&](std::size_t i) { return static_cast<double>(multivalue::word(payload, 1 + 2 * i)) * 0.1 - 40.0; });
}

std::vector<std::shared_ptr<SensorValue>> DieselParticulateFilterTemperature::values(const IEcu& ecu,
                                                                                     UnitSystem unitSystem)
{
    return multivalue::temperatureValues(m_records.find(ecu),
                                         ParameterIdentifier::PID_DIESEL_PARTICULATE_FILTER_TEMPERATURE, unitSystem, 1);
}

double DieselParticulateFilterTemperature::inletTemperatureBank1(const IEcu& ecu, UnitSystem unitSystem) const
{
    // Indexes 0 to 3 here and below must follow the caption order of the constructor.
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

double DieselParticulateFilterTemperature::outletTemperatureBank1(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

double DieselParticulateFilterTemperature::inletTemperatureBank2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

double DieselParticulateFilterTemperature::outletTemperatureBank2(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

} // namespace obd
