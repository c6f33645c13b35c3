/*
 * Decodes the gauge fuel pressure from one byte and keeps it per ECU in kPa. fromPayload() stores
 * the metric value; pressure() converts it to psi on request, and values() wraps that result.
 * Keeping one unit in the map means that a change of unit system needs no new answer.
 */
#include "obd/powertrain/fuelpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

FuelPressure::FuelPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_PRESSURE), "Fuel Pressure (gauge)", true,
                                  UnitRange{UNIT_KPA, 0, 765.0},
                                  UnitRange{UNIT_PSI, 0, 765.0 * ImperialFactor::KPA_TO_PSI}))
{
}

FuelPressure::~FuelPressure() = default;

ParameterIdentifier::Id FuelPressure::pid()
{
    return ParameterIdentifier::PID_FUEL_PRESSURE;
}

std::string FuelPressure::description()
{
    return "Fuel Pressure (gauge)";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    // Metric values are multiples of 3 kPa and need no decimals; the conversion to psi brings
    // fractions, hence one decimal there.
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 1 : 0)};
}

double FuelPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_PSI : value;
}

int FuelPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A payload without data fails and leaves the ECU's earlier value in place.
    if (payload.size() < 1) {
        return -1;
    }
    // One step is 3 kPa: 100 gives 300 kPa, and 255 gives 765 kPa, the upper limit in the sensor
    // info.
    m_values[ecu->id()] = payload[0] * 3u;
    return 1;
}

} // namespace obd
