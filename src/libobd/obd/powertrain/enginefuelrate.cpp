/*
 * Decodes a two-byte fuel rate into litres per hour and keeps the latest one per ECU.
 * fromPayload() stores it, fuelRate() reads it, and values() reports it with the unit system
 * ignored.
 */
#include "obd/powertrain/enginefuelrate.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The upper limit is the largest raw word divided by 20: 65535 / 20 = 3276.75.
EngineFuelRate::EngineFuelRate(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_FUEL_RATE), "Engine Fuel Rate", true,
                                  UnitRange{UNIT_LITRE_PER_HOUR, 0, 3276.75}))
{
}

EngineFuelRate::~EngineFuelRate() = default;

ParameterIdentifier::Id EngineFuelRate::pid()
{
    return ParameterIdentifier::PID_ENGINE_FUEL_RATE;
}

std::string EngineFuelRate::description()
{
    return "Engine Fuel Rate";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineFuelRate::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EngineFuelRate::values(IEcu const& ecu, UnitSystem)
{
    // A rate of 0 is a real reading, so presence is tested on the stored entry and not on
    // fuelRate().
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), fuelRate(ecu), 2)};
}

double EngineFuelRate::fuelRate(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int EngineFuelRate::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // One count is 0.05 litres per hour, so raw 250 gives 12.5. The divisor must stay a
    // floating-point number, or the fraction would be cut off.
    m_values[ecu->id()] = BytesToUint16(payload) / 20.0;
    return 2;
}

} // namespace obd
