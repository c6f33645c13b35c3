/*
 * Turns a four-byte answer into an equivalence ratio and a voltage, and keeps the latest pair for
 * each ECU. Both are scaled in fromPayload with the full-scale values the ECU holds at that time,
 * and values and the accessors return the stored results unchanged. Leaves supply the PID, from
 * which the UIDs are formed.
 */
#include "obd/powertrain/oxygensensorerv.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

OxygenSensorErv::OxygenSensorErv(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
}

OxygenSensorErv::~OxygenSensorErv() = default;

// The upper limits are asked of the ECU on each call, so they follow its present full-scale
// values. The index in each UID must match the one used in values.
std::vector<std::shared_ptr<SensorInfo const>> OxygenSensorErv::sensorInfo(IEcu const& ecu)
{
    return {MakeSensorInfo(Pid2Uid(pid(), 0), "Equivalence Ratio (lambda)", true,
                           UnitRange{UNIT_NONE, 0, static_cast<double>(ecu.equivalenceRatioMax())}),
            MakeSensorInfo(Pid2Uid(pid(), 1), "Oxygen Sensor Voltage", true,
                           UnitRange{UNIT_VOLT, 0, static_cast<double>(ecu.oxygenSensorVoltageMax())})};
}

std::vector<std::shared_ptr<SensorValue>> OxygenSensorErv::values(IEcu const& ecu, UnitSystem)
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 0), stored->ratio, 3),
            ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 1), stored->voltage, 3)};
}

double OxygenSensorErv::equivalenceRatio(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->ratio;
}

double OxygenSensorErv::voltage(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->voltage;
}

int OxygenSensorErv::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Rejecting a short answer first means no entry is created or overwritten for it.
    if (payload.size() < 4) {
        return -1;
    }
    const uint32_t ab = BytesToUint16(payload);
    // The voltage has no sign, so raw 0 is 0 V, unlike a value centred on 0x8000.
    const uint32_t cd = payload[2] * 256u + payload[3];
    // Full scale over 2^16 steps: by default 2/65536 per step for the ratio and
    // 8/65536 V for the voltage.
    Reading& reading = m_values[ecu->id()];
    reading.ratio = (ab * ecu->equivalenceRatioMax()) / 65536.0;
    // With a full scale of 8 V, 0x8000 gives 4 V; 0xFFFF stays one step below 8 V.
    reading.voltage = (cd * ecu->oxygenSensorVoltageMax()) / 65536.0;
    return 4;
}

} // namespace obd
