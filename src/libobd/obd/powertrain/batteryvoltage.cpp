/*
 * Holds the voltage that update reads straight from the proxy, without an OBD request or an ECU
 * answer. The request and signature are therefore empty, and both decoding hooks refuse whatever
 * they are given. Only a successful update changes the stored voltage, which values and voltage
 * then return.
 */
#include "obd/powertrain/batteryvoltage.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

BatteryVoltage::BatteryVoltage()
    : PowertrainParameter(DP_OBD, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_BATTERY_VOLTAGE, 0), "Battery voltage", true,
                                  {UNIT_VOLT, 0, 24}))
{
}

BatteryVoltage::~BatteryVoltage() = default;

TransactionResult BatteryVoltage::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const float volts = proxy->batteryVoltage();
    // Zero, a negative number and NaN all fail this test. The last good voltage then stays in
    // place, so callers need the result to tell a fresh reading from an old one.
    if (volts > 0) {
        m_voltage = static_cast<double>(volts);
        return TR_SUCCESS;
    }
    return TR_FAILURE;
}

std::vector<uint8_t> BatteryVoltage::getRequestData() const
{
    return {};
}

std::vector<uint8_t> BatteryVoltage::getSignature() const
{
    return {};
}

bool BatteryVoltage::fromBytes(const std::shared_ptr<IEcu>&, const std::vector<uint8_t>&)
{
    return false;
}

ParameterIdentifier::Id BatteryVoltage::pid()
{
    return ParameterIdentifier::PID_BATTERY_VOLTAGE;
}

std::string BatteryVoltage::description()
{
    return "Battery voltage";
}

std::vector<std::shared_ptr<SensorInfo const>> BatteryVoltage::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

// Gives one value for whichever ECU is passed, even before the first successful update, when it is
// 0 V.
std::vector<std::shared_ptr<SensorValue>> BatteryVoltage::values(IEcu const&, UnitSystem)
{
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_BATTERY_VOLTAGE, 0),
                                                             m_voltage, 1)};
}

double BatteryVoltage::voltage() const
{
    return m_voltage;
}

int BatteryVoltage::fromPayload(std::shared_ptr<IEcu> const&, std::vector<uint8_t> const&)
{
    return -1;
}

} // namespace obd
