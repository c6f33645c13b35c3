/*
 * Keeps the fuel rail pressure relative to manifold vacuum for each ECU. fromPayload() stores it
 * in kilopascals whatever units the caller wants, and pressure() converts on the way out. One
 * stored reading therefore serves metric and imperial callers, and values() passes its unit system
 * through.
 */
#include "obd/powertrain/relativefuelrailpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The top of the range is the largest raw value scaled, 65535 * 0.079 = 5177.265, rounded up. The
// psi range uses the same factor as pressure(), so limits and readings stay in step.
RelativeFuelRailPressure::RelativeFuelRailPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_RELATIVE_FUEL_RAIL_PRESSURE),
                                  "Fuel Pressure relative to manifold vacuum", true, UnitRange{UNIT_KPA, 0, 5177.27},
                                  UnitRange{UNIT_PSI, 0, 5177.27 * ImperialFactor::KPA_TO_PSI}))
{
}

RelativeFuelRailPressure::~RelativeFuelRailPressure() = default;

ParameterIdentifier::Id RelativeFuelRailPressure::pid()
{
    return ParameterIdentifier::PID_RELATIVE_FUEL_RAIL_PRESSURE;
}

std::string RelativeFuelRailPressure::description()
{
    return "Fuel Pressure relative to manifold vacuum";
}

std::vector<std::shared_ptr<SensorInfo const>> RelativeFuelRailPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> RelativeFuelRailPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem), 1)};
}

double RelativeFuelRailPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    // The 0 is only a fallback; values() checks for an entry first and so does not show it as a
    // measurement.
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_PSI : value;
}

int RelativeFuelRailPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Two bytes form the raw count; 1000 steps, for example, are stored as 79 kPa.
    if (payload.size() < 2) {
        return -1;
    }
    // 0.079 kPa per step.
    m_values[ecu->id()] = BytesToUint16(payload) * 0.079;
    return 2;
}

} // namespace obd
