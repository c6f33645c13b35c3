/*
 * Turns the two-byte fuel rail pressure answer into kPa and keeps the latest reading per ECU id.
 * fromPayload is the writer of m_values; values and pressure look the reading up there. Storage
 * stays metric, and psi is worked out on reading, so one stored answer serves both unit systems.
 */
#include "obd/powertrain/fuelrailpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

FuelRailPressure::FuelRailPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_RAIL_PRESSURE), "Fuel Rail Pressure", true,
                                  UnitRange{UNIT_KPA, 0, 655350.0},
                                  UnitRange{UNIT_PSI, 0, 655350.0 * ImperialFactor::KPA_TO_PSI}))
{
}

FuelRailPressure::~FuelRailPressure() = default;

ParameterIdentifier::Id FuelRailPressure::pid()
{
    return ParameterIdentifier::PID_FUEL_RAIL_PRESSURE;
}

std::string FuelRailPressure::description()
{
    return "Fuel Rail Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelRailPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelRailPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // pressure returns 0 for an ECU without a reading, so this check keeps a missing answer from
    // appearing as a real 0.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 1 : 0)};
}

double FuelRailPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_PSI : value;
}

int FuelRailPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // One count is 10 kPa: 500 is stored as 5000.0, and the largest count, 65535, gives 655350,
    // the upper limit in m_sensorInfo. A short payload returns before this line and leaves the
    // earlier reading.
    m_values[ecu->id()] = BytesToUint16(payload) * 10.0;
    return 2;
}

} // namespace obd
