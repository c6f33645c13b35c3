/*
 * Turns a two-byte evaporative system pressure reading into kPa and hands it out as a numeric
 * sensor value in metric or imperial units. fromPayload keeps one kPa figure per ECU id in
 * m_values; pressure and values look it up and convert on the way out, so switching unit systems
 * needs no new answer. values yields nothing until fromPayload has stored a figure for that ECU.
 */
#include "obd/powertrain/absoluteevapsystemvaporpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

AbsoluteEvapSystemVaporPressure::AbsoluteEvapSystemVaporPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ABSOLUTE_EVAP_SYSTEM_VAPOR_PRESSURE),
                                  "Absolute Evap System Vapor Pressure", true, UnitRange{UNIT_KPA, 0, 327.675},
                                  UnitRange{UNIT_INH2O, 0, 327.675 * ImperialFactor::KPA_TO_INH2O}))
{
}

AbsoluteEvapSystemVaporPressure::~AbsoluteEvapSystemVaporPressure() = default;

ParameterIdentifier::Id AbsoluteEvapSystemVaporPressure::pid()
{
    return ParameterIdentifier::PID_ABSOLUTE_EVAP_SYSTEM_VAPOR_PRESSURE;
}

std::string AbsoluteEvapSystemVaporPressure::description()
{
    return "Absolute Evap System Vapor Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> AbsoluteEvapSystemVaporPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AbsoluteEvapSystemVaporPressure::values(IEcu const& ecu,
                                                                                  UnitSystem unitSystem)
{
    // pressure answers 0 for an ECU without a figure, and 0 kPa is also a real reading, so absence
    // has to be tested here.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 2 : 3)};
}

double AbsoluteEvapSystemVaporPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_INH2O : value;
}

int AbsoluteEvapSystemVaporPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // One count is 1/200 kPa: 65535 / 200.0 = 327.675, the upper limit given in the constructor.
    // The floating divisor keeps the fraction.
    m_values[ecu->id()] = BytesToUint16(payload) / 200.0;
    return 2;
}

} // namespace obd
