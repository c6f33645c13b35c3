/*
 * Decodes a one-byte air temperature into whole degrees Celsius and reports it in Celsius or
 * Fahrenheit. fromPayload stores Celsius per ECU id; temperature converts on reading. values
 * checks for an entry before it calls temperature, since 0 degrees is a real reading in either
 * unit.
 */
#include "obd/powertrain/ambientairtemperature.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The Fahrenheit limits are the Celsius ones converted: 215 * 9 / 5 + 32 = 419, while -40 is the
// same on both scales.
AmbientAirTemperature::AmbientAirTemperature(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_AMBIENT_AIR_TEMPERATURE), "Ambient Air Temperature",
                                  true, UnitRange{UNIT_CELSIUS, -40.0, 215.0},
                                  UnitRange{UNIT_FAHRENHEIT, -40.0, 419.0}))
{
}

AmbientAirTemperature::~AmbientAirTemperature() = default;

ParameterIdentifier::Id AmbientAirTemperature::pid()
{
    return ParameterIdentifier::PID_AMBIENT_AIR_TEMPERATURE;
}

std::string AmbientAirTemperature::description()
{
    return "Ambient Air Temperature";
}

std::vector<std::shared_ptr<SensorInfo const>> AmbientAirTemperature::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AmbientAirTemperature::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<int>::buildObject(Pid2Uid(pid()), temperature(ecu, unitSystem), 0)};
}

int AmbientAirTemperature::temperature(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        // Returned without conversion, so a missing entry gives 0 in Fahrenheit too, not 32.
        return 0;
    }
    const int value = *stored;
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? ImperialFactor::celsiusToFahrenheit(value) : value;
}

int AmbientAirTemperature::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // The offset of 40 lets an unsigned byte carry frost: 0 gives -40, 60 gives 20 and 255 gives
    // 215.
    m_values[ecu->id()] = payload[0] - 40;
    return 1;
}

} // namespace obd
