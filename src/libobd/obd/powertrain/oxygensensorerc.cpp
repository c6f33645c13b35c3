/*
 * Turns a four-byte answer into an equivalence ratio and a signed current, and keeps the latest
 * pair for each ECU. fromPayload scales with the ECU's full-scale values at that moment and stores
 * the finished numbers, so a later change of scale affects new answers but not stored readings.
 * The accessors and values only look these up.
 */
#include "obd/powertrain/oxygensensorerc.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

OxygenSensorErc::OxygenSensorErc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
}

OxygenSensorErc::~OxygenSensorErc() = default;

// Built on each call because the upper limits come from the ECU and the UIDs from the leaf's
// pid(). Indexes 0 and 1 must stay in step with values.
std::vector<std::shared_ptr<SensorInfo const>> OxygenSensorErc::sensorInfo(IEcu const& ecu)
{
    return {MakeSensorInfo(Pid2Uid(pid(), 0), "Equivalence Ratio (lambda)", true,
                           UnitRange{UNIT_NONE, 0, static_cast<double>(ecu.equivalenceRatioMax())}),
            MakeSensorInfo(Pid2Uid(pid(), 1), "Oxygen Sensor Current", true,
                           UnitRange{UNIT_MILLIAMPERE, -128, static_cast<double>(ecu.oxygenSensorCurrentMax())})};
}

std::vector<std::shared_ptr<SensorValue>> OxygenSensorErc::values(IEcu const& ecu, UnitSystem)
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 0), stored->ratio, 3),
            ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 1), stored->current, 2)};
}

double OxygenSensorErc::equivalenceRatio(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->ratio;
}

double OxygenSensorErc::current(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->current;
}

int OxygenSensorErc::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A short answer is refused before m_values is touched, so the earlier reading survives.
    if (payload.size() < 4) {
        return -1;
    }
    const uint32_t ab = BytesToUint16(payload);
    // Signed, so that subtracting 32768 below can go negative.
    const int cd = payload[2] * 256 + payload[3];
    // Ratio: full scale over 2^16 steps (2/65536 by default). Current: full
    // scale over 2^15 steps either side of 0x8000 (1/256 mA by default).
    Reading& reading = m_values[ecu->id()];
    reading.ratio = (ecu->equivalenceRatioMax() / 65536.0) * ab;
    // With a full scale of 128 mA, 0x8000 gives 0, 0x0000 gives -128 mA and 0xC000 gives 64 mA.
    reading.current = (ecu->oxygenSensorCurrentMax() / 32768.0) * (cd - 32768);
    return 4;
}

} // namespace obd
