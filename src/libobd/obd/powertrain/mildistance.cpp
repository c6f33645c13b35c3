/*
 * Keeps one 16-bit distance per ECU, in kilometres, and reports it in kilometres or miles.
 * fromPayload stores the word under the ECU's id, distance reads it back and converts it on
 * request, and values turns that number into text. Until fromPayload has accepted a payload from
 * an ECU, values is empty for it.
 */
#include "obd/powertrain/mildistance.h"

#include <sstream>

#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

MilDistance::MilDistance(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_MIL_DISTANCE),
                                  "Distance Traveled While MIL is Activated", false, UnitRange{UNIT_KM, 0, 65535.0},
                                  UnitRange{UNIT_MILES, 0, 65535.0 * ImperialFactor::KM_TO_MILES}))
{
}

MilDistance::~MilDistance() = default;

ParameterIdentifier::Id MilDistance::pid()
{
    return ParameterIdentifier::PID_MIL_DISTANCE;
}

std::string MilDistance::description()
{
    return "Distance Traveled While MIL is Activated";
}

std::vector<std::shared_ptr<SensorInfo const>> MilDistance::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> MilDistance::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Tested before calling distance, which answers 0 both for an ECU without a reading and for a
    // stored 0; only the stored 0 may be shown.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    std::ostringstream text;
    text << distance(ecu, unitSystem);
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), text.str())};
}

unsigned int MilDistance::distance(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    const unsigned int value = *stored;
    // The map keeps kilometres, so the unit can differ from call to call. The cast drops the
    // fraction: 100 km reads 62 miles.
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? static_cast<unsigned int>(value * ImperialFactor::KM_TO_MILES) : value;
}

int MilDistance::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A short payload leaves the ECU's earlier reading in place.
    if (payload.size() < 2) {
        return -1;
    }
    m_values[ecu->id()] = BytesToUint16(payload);
    return 2;
}

} // namespace obd
