/*
 * Keeps the last reported distance of each ECU in whole kilometres and converts it to miles on
 * reading. fromPayload() stores the value under the ECU id; distance() reads it back, and values()
 * wraps it as text.
 */
#include "obd/powertrain/distancetraveled.h"

#include <sstream>

#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

DistanceTraveled::DistanceTraveled(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_DISTANCE_TRAVELED),
                                  "Distance traveled since DTCs cleared", false, UnitRange{UNIT_KM, 0, 65535.0},
                                  UnitRange{UNIT_MILES, 0, 65535.0 * ImperialFactor::KM_TO_MILES}))
{
}

DistanceTraveled::~DistanceTraveled() = default;

ParameterIdentifier::Id DistanceTraveled::pid()
{
    return ParameterIdentifier::PID_DISTANCE_TRAVELED;
}

std::string DistanceTraveled::description()
{
    return "Distance traveled since DTCs cleared";
}

std::vector<std::shared_ptr<SensorInfo const>> DistanceTraveled::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> DistanceTraveled::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // distance() returns 0 both for a missing report and for a real distance of 0, so the stored
    // entry itself is checked here.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    std::ostringstream text;
    text << distance(ecu, unitSystem);
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), text.str())};
}

unsigned int DistanceTraveled::distance(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const unsigned int value = *stored;
    // The cast drops the fraction instead of rounding: 100 km is about 62.1 miles and gives 62,
    // while 1 km gives 0.
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? static_cast<unsigned int>(value * ImperialFactor::KM_TO_MILES) : value;
}

int DistanceTraveled::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A payload that is too short leaves an earlier value of this ECU in place.
    if (payload.size() < 2) {
        return -1;
    }
    m_values[ecu->id()] = BytesToUint16(payload);
    return 2;
}

} // namespace obd
