/*
 * Turns a two-byte answer into an equivalence ratio, using the full-scale value held by the ECU
 * object. fromPayload() applies that scale at once and stores the finished ratio per ECU, so a
 * later change of the full scale affects new answers and the announced range, but not a ratio
 * already stored.
 */
#include "obd/powertrain/commandedfar.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

namespace {
const char* const COMMANDEDFAR_CAPTION = "Fuel/Air Commanded Equivalence Ratio";
}

CommandedFar::CommandedFar(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
}

CommandedFar::~CommandedFar() = default;

ParameterIdentifier::Id CommandedFar::pid()
{
    return ParameterIdentifier::PID_COMMANDED_FAR;
}

std::string CommandedFar::description()
{
    return COMMANDEDFAR_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> CommandedFar::sensorInfo(IEcu const& ecu)
{
    // Built on each call rather than kept as a member, because the upper limit is read from the
    // ECU passed in.
    return {MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_COMMANDED_FAR), COMMANDEDFAR_CAPTION, true,
                           UnitRange{UNIT_NONE, 0, static_cast<double>(ecu.equivalenceRatioMax())})};
}

std::vector<std::shared_ptr<SensorValue>> CommandedFar::values(IEcu const& ecu, UnitSystem)
{
    // An empty list separates an ECU without an answer from one whose ratio really is 0.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), equivalenceRatio(ecu), 3)};
}

double CommandedFar::equivalenceRatio(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int CommandedFar::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // Full scale over 2^16 steps (the default full scale 2 gives 1/32768 per step).
    const uint32_t scaled = ecu->equivalenceRatioMax() * static_cast<uint32_t>(BytesToUint16(payload));
    // Dividing by a floating-point constant keeps the fraction: with full scale 2, a raw 32768 is
    // scaled to 65536 and stored as 1.0.
    m_values[ecu->id()] = scaled / 65536.0;
    return 2;
}

} // namespace obd
