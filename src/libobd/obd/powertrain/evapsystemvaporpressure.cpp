/*
 * Keeps the latest signed vapor pressure per ECU id, always in pascals. fromPayload() stores it,
 * and pressure() converts to inches of water only when read, so one stored value serves both unit
 * systems. values() adds the check for ECUs that have not answered.
 */
#include "obd/powertrain/evapsystemvaporpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The limits are those of a signed 16-bit number at 1 Pa per step. The imperial limits use the
// same factor as pressure(), which keeps range and readings in step.
EvapSystemVaporPressure::EvapSystemVaporPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(
          Pid2Uid(ParameterIdentifier::PID_EVAP_SYSTEM_VAPOR_PRESSURE), "Evap System Vapor Pressure", true,
          UnitRange{UNIT_PA, -32768.0, 32767.0},
          UnitRange{UNIT_INH2O, -32768.0 * ImperialFactor::PA_TO_INH2O, 32767.0 * ImperialFactor::PA_TO_INH2O}))
{
}

EvapSystemVaporPressure::~EvapSystemVaporPressure() = default;

ParameterIdentifier::Id EvapSystemVaporPressure::pid()
{
    return ParameterIdentifier::PID_EVAP_SYSTEM_VAPOR_PRESSURE;
}

std::string EvapSystemVaporPressure::description()
{
    return "Evap System Vapor Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> EvapSystemVaporPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EvapSystemVaporPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Zero is an ordinary reading in the middle of the range, so it cannot serve as a sign that no
    // answer has arrived.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 2 : 0)};
}

double EvapSystemVaporPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::PA_TO_INH2O : value;
}

int EvapSystemVaporPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // The cast to int16_t has to come before the one to double, because it restores the sign: a
    // raw 65534 becomes -2 Pa. Converted directly, it would be stored as 65534 Pa.
    m_values[ecu->id()] = static_cast<double>(static_cast<int16_t>(BytesToUint16(payload)));
    return 2;
}

} // namespace obd
