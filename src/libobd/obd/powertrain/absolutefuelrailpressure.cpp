/*
 * Decodes fuel rail pressure from two bytes, stores it per ECU id in kPa and reports it in kPa or
 * psi. The unit choice is made on reading, in pressure, so the stored figure stays metric
 * whichever system is asked for. values first checks that a figure exists, then calls pressure to
 * build the sensor value.
 */
#include "obd/powertrain/absolutefuelrailpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

AbsoluteFuelRailPressure::AbsoluteFuelRailPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ABSOLUTE_FUEL_RAIL_PRESSURE),
                                  "Absolute Fuel Rail Pressure", true, UnitRange{UNIT_KPA, 0, 655350.0},
                                  UnitRange{UNIT_PSI, 0, 655350.0 * ImperialFactor::KPA_TO_PSI}))
{
}

AbsoluteFuelRailPressure::~AbsoluteFuelRailPressure() = default;

ParameterIdentifier::Id AbsoluteFuelRailPressure::pid()
{
    return ParameterIdentifier::PID_ABSOLUTE_FUEL_RAIL_PRESSURE;
}

std::string AbsoluteFuelRailPressure::description()
{
    return "Absolute Fuel Rail Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> AbsoluteFuelRailPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AbsoluteFuelRailPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    // Stored readings are multiples of 10 kPa, so metric needs no decimals; the psi conversion
    // brings in a fraction and gets one.
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 1 : 0)};
}

double AbsoluteFuelRailPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_PSI : value;
}

int AbsoluteFuelRailPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Leaves before the store, so a short payload keeps the ECU's earlier reading.
    if (payload.size() < 2) {
        return -1;
    }
    // One count is 10 kPa: 65535 * 10 = 655350, the upper limit in the constructor.
    m_values[ecu->id()] = BytesToUint16(payload) * 10u;
    return 2;
}

} // namespace obd
