/*
 * Scales a one-byte throttle reading to percent, stores it per ECU id and builds the sensor value
 * from it, while derived classes supply the PID and caption.
 */
#include "obd/powertrain/absolutethrottleposition.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The PID comes as an argument because pid() cannot reach the derived override while the base is
// being constructed. It has to match pid(), which values uses for its uid.
AbsoluteThrottlePosition::AbsoluteThrottlePosition(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode,
                                                   uint8_t frame, std::string const& caption)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(pid, 0), caption, true, UnitRange{UNIT_PERCENT, 0, 100}))
{
}

AbsoluteThrottlePosition::~AbsoluteThrottlePosition() = default;

std::vector<std::shared_ptr<SensorInfo const>> AbsoluteThrottlePosition::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AbsoluteThrottlePosition::values(IEcu const& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), position(ecu), 1)};
}

double AbsoluteThrottlePosition::position(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int AbsoluteThrottlePosition::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.empty()) {
        return -1;
    }
    // The multiplication runs in int and the division in double: 128 gives 12800 / 255.0, about
    // 50.2 %.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
