/*
 * Decodes the one-byte barometric pressure answer and serves it per ECU. fromPayload stores the
 * byte, which is the pressure in kPa, under the ECU id; pressure looks it up and converts it on
 * each read, and values wraps that number as a sensor value. Because only kPa is kept, one answer
 * serves both unit systems.
 */
#include "obd/powertrain/barometricpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

BarometricPressure::BarometricPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_BAROMETRIC_PRESSURE), "Barometric Pressure", true,
                                  UnitRange{UNIT_KPA, 0, 255.0},
                                  UnitRange{UNIT_INHG, 0, 255.0 * ImperialFactor::KPA_TO_INHG}))
{
}

BarometricPressure::~BarometricPressure() = default;

ParameterIdentifier::Id BarometricPressure::pid()
{
    return ParameterIdentifier::PID_BAROMETRIC_PRESSURE;
}

std::string BarometricPressure::description()
{
    return "Barometric Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> BarometricPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> BarometricPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Tests for a stored answer first, since pressure returns 0 for an unknown ECU and that would
    // pass for a reading.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem),
                                                             unitSystem == UNIT_SYSTEM_IMPERIAL ? 1 : 0)};
}

double BarometricPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const double value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? value * ImperialFactor::KPA_TO_INHG : value;
}

int BarometricPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // A new answer replaces the ECU's earlier one. A byte of 101 is 101 kPa, which pressure gives
    // as about 29.8 inHg.
    m_values[ecu->id()] = payload[0];
    return 1;
}

} // namespace obd
