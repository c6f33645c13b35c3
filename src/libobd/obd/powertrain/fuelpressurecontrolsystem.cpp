/*
 * Decodes commanded and actual rail pressure and fuel temperature for two fuel systems from a
 * single answer. The first payload byte tells which of the six sub-values are present, and
 * fromPayload() stores that flag beside each value in a record per ECU, in kPa and °C. The public
 * accessors select a record member and leave lookup and conversion to pressure() and
 * temperature(). values() uses the flags to leave out what the ECU did not report.
 */
#include "obd/powertrain/fuelpressurecontrolsystem.h"

namespace obd {

namespace {
// One byte of support bits, then for each of the two systems two pressure words and one
// temperature byte: 1 + 2 * (2 + 2 + 1) = 11.
constexpr std::size_t FUEL_PRESSURE_CONTROL_SYSTEM_PAYLOAD_LENGTH = 11;
// The largest raw word, 65535, times 10 kPa.
constexpr double FUEL_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX = 655350.0;
} // namespace

FuelPressureControlSystem::FuelPressureControlSystem(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    using multivalue::numericInfo;
    auto pressureInfo = [](int index, const char* caption) {
        return numericInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_PRESSURE_CONTROL_SYSTEM, index), caption, UNIT_KPA, 0,
                           FUEL_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX, UNIT_PSI, 0,
                           FUEL_PRESSURE_CONTROL_SYSTEM_PRESSURE_MAX * multivalue::KPA_TO_PSI);
    };
    // A byte less 40 covers -40 to 215 °C. In Fahrenheit that is -40 to 419, as 215 * 1.8 + 32 =
    // 419.
    auto temperatureInfo = [](int index, const char* caption) {
        return numericInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_PRESSURE_CONTROL_SYSTEM, index), caption, UNIT_CELSIUS,
                           -40, 215, UNIT_FAHRENHEIT, -40, 419);
    };
    // The index sets the sensor id, so the numbers 0 to 5 must agree with those in values();
    // otherwise a value would appear under another sensor's caption.
    m_sensors = {
        pressureInfo(0, "Commanded Fuel Rail Pressure A"), pressureInfo(1, "Fuel Rail Pressure A"),
        temperatureInfo(2, "Fuel Temperature A"),          pressureInfo(3, "Commanded Fuel Rail Pressure B"),
        pressureInfo(4, "Fuel Rail Pressure B"),           temperatureInfo(5, "Fuel Temperature B"),
    };
}

FuelPressureControlSystem::~FuelPressureControlSystem() = default;

ParameterIdentifier::Id FuelPressureControlSystem::pid()
{
    return ParameterIdentifier::PID_FUEL_PRESSURE_CONTROL_SYSTEM;
}

std::string FuelPressureControlSystem::description()
{
    return "Fuel Pressure Control";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelPressureControlSystem::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int FuelPressureControlSystem::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Checked before the record is obtained, so a short answer changes nothing stored and the
    // fixed offsets below stay inside the payload.
    if (payload.size() < FUEL_PRESSURE_CONTROL_SYSTEM_PAYLOAD_LENGTH)
        return -1;
    Record& record = m_records.obtain(*ecu);
    const uint8_t a = payload[0];
    // The flag is rewritten with each decoded answer, so a sub-value that is no longer reported is
    // hidden even though its number is not cleared. The word is widened before scaling because
    // results reach 655350, beyond 16 bits: a raw 2000 gives 20000 kPa.
    auto decodePressure = [&](SubValue<uint32_t>& sub, uint8_t bit, std::size_t offset) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = static_cast<uint32_t>(multivalue::word(payload, offset)) * 10u;
    };
    auto decodeTemperature = [&](SubValue<int32_t>& sub, uint8_t bit, std::size_t offset) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = static_cast<int32_t>(payload[offset]) - 40;
    };
    // Bits and offsets both follow the payload order. A first byte of 0x13 marks both pressures of
    // system A and the actual pressure of system B as present. Offsets stay fixed whichever bits
    // are set.
    decodePressure(record.commandedRailPressureA, 0x01, 1);
    decodePressure(record.railPressureA, 0x02, 3);
    decodeTemperature(record.temperatureA, 0x04, 5);
    decodePressure(record.commandedRailPressureB, 0x08, 6);
    decodePressure(record.railPressureB, 0x10, 8);
    decodeTemperature(record.temperatureB, 0x20, 10);
    return static_cast<int>(FUEL_PRESSURE_CONTROL_SYSTEM_PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> FuelPressureControlSystem::values(const IEcu& ecu, UnitSystem unitSystem)
{
    std::vector<std::shared_ptr<SensorValue>> result;
    const Record* record = m_records.find(ecu);
    if (record == nullptr)
        return result;
    const int pressurePrecision = multivalue::isImperial(unitSystem) ? 1 : 0;
    // The value is worked out before the flag is tested. For an unsupported sub-value the accessor
    // gives 0, and that 0 is dropped here.
    auto addPressure = [&](int index, const SubValue<uint32_t>& sub, double value) {
        if (sub.supported)
            result.push_back(ConcreateNumericSensorValue<double>::buildObject(
                Pid2Uid(ParameterIdentifier::PID_FUEL_PRESSURE_CONTROL_SYSTEM, index), value, pressurePrecision));
    };
    auto addTemperature = [&](int index, const SubValue<int32_t>& sub, int value) {
        if (sub.supported)
            result.push_back(ConcreateNumericSensorValue<int>::buildObject(
                Pid2Uid(ParameterIdentifier::PID_FUEL_PRESSURE_CONTROL_SYSTEM, index), value, 0));
    };
    addPressure(0, record->commandedRailPressureA, commandedFuelRailPressureA(ecu, unitSystem));
    addPressure(1, record->railPressureA, fuelRailPressureA(ecu, unitSystem));
    addTemperature(2, record->temperatureA, fuelTemperatureA(ecu, unitSystem));
    addPressure(3, record->commandedRailPressureB, commandedFuelRailPressureB(ecu, unitSystem));
    addPressure(4, record->railPressureB, fuelRailPressureB(ecu, unitSystem));
    addTemperature(5, record->temperatureB, fuelTemperatureB(ecu, unitSystem));
    return result;
}

// The member pointer names the sub-value to read, so the four pressure accessors share one lookup
// and conversion.
double FuelPressureControlSystem::pressure(const IEcu& ecu, SubValue<uint32_t> Record::*member,
                                           UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), member, unitSystem, multivalue::KPA_TO_PSI);
}

int FuelPressureControlSystem::temperature(const IEcu& ecu, SubValue<int32_t> Record::*member,
                                           UnitSystem unitSystem) const
{
    const Record* record = m_records.find(ecu);
    // This 0 cannot be told from a measured 0 °C, and it is returned unconverted in the imperial
    // system too. Callers who need the difference should use values(), which omits unsupported
    // readings.
    if (record == nullptr || !(record->*member).supported)
        return 0;
    const int celsius = (record->*member).value;
    return multivalue::isImperial(unitSystem) ? multivalue::toFahrenheit(celsius) : celsius;
}

double FuelPressureControlSystem::commandedFuelRailPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &Record::commandedRailPressureA, unitSystem);
}

double FuelPressureControlSystem::fuelRailPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &Record::railPressureA, unitSystem);
}

int FuelPressureControlSystem::fuelTemperatureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return temperature(ecu, &Record::temperatureA, unitSystem);
}

double FuelPressureControlSystem::commandedFuelRailPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &Record::commandedRailPressureB, unitSystem);
}

double FuelPressureControlSystem::fuelRailPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &Record::railPressureB, unitSystem);
}

int FuelPressureControlSystem::fuelTemperatureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return temperature(ecu, &Record::temperatureB, unitSystem);
}

} // namespace obd
