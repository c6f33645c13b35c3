/*
 * Decodes the fuel level from one byte into percent and keeps the latest value per ECU.
 * fromPayload() stores it, level() reads it and values() wraps it for display. The unit system
 * plays no part, since a percentage is the same in both.
 */
#include "obd/powertrain/fuellevelinput.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

FuelLevelInput::FuelLevelInput(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_LEVEL_INPUT), "Fuel Level Input", true,
                                  UnitRange{UNIT_PERCENT, 0, 100}))
{
}

FuelLevelInput::~FuelLevelInput() = default;

ParameterIdentifier::Id FuelLevelInput::pid()
{
    return ParameterIdentifier::PID_FUEL_LEVEL_INPUT;
}

std::string FuelLevelInput::description()
{
    return "Fuel Level Input";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelLevelInput::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelLevelInput::values(IEcu const& ecu, UnitSystem)
{
    // An ECU that has not answered yields no value here, while level() alone would report it as 0,
    // like an empty tank.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), level(ecu), 1)};
}

double FuelLevelInput::level(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int FuelLevelInput::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // 255 is a full 100 percent, and 128 gives about 50.2. Dividing by 255.0 keeps the fraction
    // that an integer division would drop.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
