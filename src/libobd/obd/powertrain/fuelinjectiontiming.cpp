/*
 * Decodes the fuel injection timing from a two-byte word and keeps the latest value per ECU.
 * fromPayload() stores the scaled number, timing() reads it and values() wraps it for display.
 */
#include "obd/powertrain/fuelinjectiontiming.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

FuelInjectionTiming::FuelInjectionTiming(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_INJECTION_TIMING), "Fuel Injection Timing",
                                  true, UnitRange{UNIT_NONE, -210, 301.992}))
{
}

FuelInjectionTiming::~FuelInjectionTiming() = default;

ParameterIdentifier::Id FuelInjectionTiming::pid()
{
    return ParameterIdentifier::PID_FUEL_INJECTION_TIMING;
}

std::string FuelInjectionTiming::description()
{
    return "Fuel Injection Timing";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelInjectionTiming::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelInjectionTiming::values(IEcu const& ecu, UnitSystem)
{
    // timing() returns 0 both for a missing answer and for a real 0, so presence is tested here
    // first.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), timing(ecu), 2)};
}

double FuelInjectionTiming::timing(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int FuelInjectionTiming::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // The factor is 1/128. Raw 0 gives -210, 26880 gives 0 and 65535 gives about 301.992, which
    // are the limits in the sensor info. The subtraction has to be signed, as words below 26880
    // stand for negative timings.
    m_values[ecu->id()] = (BytesToUint16(payload) - 26880) * 0.0078125;
    return 2;
}

} // namespace obd
