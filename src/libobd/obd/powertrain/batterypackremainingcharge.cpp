/*
 * Decodes the one-byte remaining charge of a hybrid or EV battery and keeps the latest percentage
 * for each ECU. fromPayload scales the byte once on arrival, so charge and values just look the
 * result up. The unit system plays no part, as a percentage is the same in both.
 */
#include "obd/powertrain/batterypackremainingcharge.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

BatteryPackRemainingCharge::BatteryPackRemainingCharge(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_BATTERY_PACK_REMAINING_CHARGE),
                                  "Hybrid/EV Battery Pack Remaining Charge", true, UnitRange{UNIT_PERCENT, 0, 100.0}))
{
}

BatteryPackRemainingCharge::~BatteryPackRemainingCharge() = default;

ParameterIdentifier::Id BatteryPackRemainingCharge::pid()
{
    return ParameterIdentifier::PID_BATTERY_PACK_REMAINING_CHARGE;
}

std::string BatteryPackRemainingCharge::description()
{
    return "Hybrid/EV Battery Pack Remaining Charge";
}

std::vector<std::shared_ptr<SensorInfo const>> BatteryPackRemainingCharge::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> BatteryPackRemainingCharge::values(IEcu const& ecu, UnitSystem)
{
    // Without this test an ECU that has not answered would show 0 percent, the fallback of charge.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), charge(ecu), 1)};
}

double BatteryPackRemainingCharge::charge(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int BatteryPackRemainingCharge::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // Maps 0 to 255 onto 0 to 100 percent. The factor 100.0 keeps the arithmetic in floating
    // point, so 128 gives about 50.2 and not 50.
    m_values[ecu->id()] = payload[0] * 100.0 / 255.0;
    return 1;
}

} // namespace obd
