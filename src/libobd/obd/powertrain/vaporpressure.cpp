/*
 * Decodes a signed 16-bit evaporative vapour pressure and keeps the last reading of each ECU in
 * pascals, converting to inches of water only on reading. For an ECU without an entry values()
 * returns an empty list while pressure() returns 0, so a caller who must tell a missing answer
 * from a true zero has to use values().
 */
#include "obd/powertrain/vaporpressure.h"

#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr const char* VAPOR_PRESSURE_CAPTION = "Evap System Vapor Pressure";
constexpr double PA_TO_INH2O = 0.00401463092093;
} // namespace

VaporPressure::VaporPressure(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_VAPOR_PRESSURE), VAPOR_PRESSURE_CAPTION, true))
{
    // The limits follow from the 16-bit range at a quarter pascal: -32768 * 0.25 = -8192 and 32767
    // * 0.25 = 8191.75.
    m_sensorInfo->add(UNIT_SYSTEM_METRIC, UNIT_PA, -8192, 8191.75);
    m_sensorInfo->add(UNIT_SYSTEM_IMPERIAL, UNIT_INH2O, -8192 * PA_TO_INH2O, 8191.75 * PA_TO_INH2O);
}

VaporPressure::~VaporPressure() = default;

ParameterIdentifier::Id VaporPressure::pid()
{
    return ParameterIdentifier::PID_VAPOR_PRESSURE;
}

std::string VaporPressure::description()
{
    return VAPOR_PRESSURE_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> VaporPressure::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int VaporPressure::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.size() < 2)
        return -1;
    // A signed (two's complement) reading at a quarter pascal per bit.
    const auto raw = static_cast<int16_t>((payload[0] << 8) | payload[1]);
    // Bytes 0xFF 0x9C make -100, stored as -25 Pa. A newer answer overwrites the earlier one.
    m_values[ecu->id()] = static_cast<double>(raw) * 0.25;
    return 2;
}

std::vector<std::shared_ptr<SensorValue>> VaporPressure::values(const IEcu& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr)
        return {}; // this ECU did not answer
    // Inches of water come out small, 100 Pa being about 0.401, so they get three decimals.
    const int precision = unitSystem == UNIT_SYSTEM_IMPERIAL ? 3 : 1;
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_VAPOR_PRESSURE),
                                                             pressure(ecu, unitSystem), precision)};
}

double VaporPressure::pressure(const IEcu& ecu, UnitSystem unitSystem) const
{
    auto it = m_values.find(ecu.id());
    if (it == m_values.end())
        return 0.0;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? it->second * PA_TO_INH2O : it->second;
}

} // namespace obd
