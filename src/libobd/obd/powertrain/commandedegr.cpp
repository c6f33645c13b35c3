/*
 * Turns a one-byte answer into a percentage and keeps the latest one per ECU. fromPayload() stores
 * it under the ECU id, percentage() reads it back, and values() wraps it as a sensor value with
 * the UID built from the PID. A later answer from the same ECU overwrites the earlier one.
 */
#include "obd/powertrain/commandedegr.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

CommandedEgr::CommandedEgr(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_COMMANDED_EGR), "Commanded EGR", true,
                                  UnitRange{UNIT_PERCENT, 0, 100}))
{
}

CommandedEgr::~CommandedEgr() = default;

ParameterIdentifier::Id CommandedEgr::pid()
{
    return ParameterIdentifier::PID_COMMANDED_EGR;
}

std::string CommandedEgr::description()
{
    return "Commanded EGR";
}

std::vector<std::shared_ptr<SensorInfo const>> CommandedEgr::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> CommandedEgr::values(IEcu const& ecu, UnitSystem)
{
    // Checked here because percentage() returns 0 both for a missing entry and for a real 0 %.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), percentage(ecu), 1)};
}

double CommandedEgr::percentage(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int CommandedEgr::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // The product is an integer, but dividing by 255.0 keeps the fraction: 128 gives 12800 /
    // 255.0, about 50.2, and 255 gives exactly 100.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
