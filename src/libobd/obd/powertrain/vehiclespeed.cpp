/*
 * Takes the vehicle speed from the first payload byte in whole km/h and keeps the last figure per
 * ECU in m_values. Conversion to mph waits until speed() is called, and values() goes through
 * speed(), so both report the same number. An ECU without an entry gives an empty list from
 * values() but 0 from speed().
 */
#include "obd/powertrain/vehiclespeed.h"

#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr double KMH_TO_MPH = 0.62137;
} // namespace

VehicleSpeed::VehicleSpeed(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_VEHICLE_SPEED), "Vehicle Speed Sensor", true))
{
    m_sensorInfo->add(UNIT_SYSTEM_METRIC, UNIT_KMH, 0, 255);
    // The limit comes to about 158.45 mph, while speed() tops out at 158 because it truncates.
    m_sensorInfo->add(UNIT_SYSTEM_IMPERIAL, UNIT_MPH, 0, 255 * KMH_TO_MPH);
}

VehicleSpeed::~VehicleSpeed() = default;

ParameterIdentifier::Id VehicleSpeed::pid()
{
    return ParameterIdentifier::PID_VEHICLE_SPEED;
}

std::string VehicleSpeed::description()
{
    return "Vehicle Speed Sensor";
}

std::vector<std::shared_ptr<SensorInfo const>> VehicleSpeed::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int VehicleSpeed::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // A new answer replaces the previous speed; bytes after the first are ignored.
    m_values[ecu->id()] = payload[0];
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> VehicleSpeed::values(const IEcu& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr)
        return {}; // this ECU did not answer
    return {ConcreateNumericSensorValue<unsigned int>::buildObject(Pid2Uid(ParameterIdentifier::PID_VEHICLE_SPEED),
                                                                   speed(ecu, unitSystem), 0)};
}

unsigned VehicleSpeed::speed(const IEcu& ecu, UnitSystem unitSystem) const
{
    auto it = m_values.find(ecu.id());
    if (it == m_values.end())
        return 0;
    // The test is for imperial alone, so any other unit system gets the stored km/h.
    if (unitSystem != UNIT_SYSTEM_IMPERIAL)
        return it->second;
    return static_cast<unsigned>(it->second * KMH_TO_MPH); // truncated: 101 km/h reads 62 mph
}

} // namespace obd
