/*
 * Derives engine power from successive vehicle speeds instead of requesting it from the ECU.
 * update() runs the nested speed query and feeds its results into a per-ECU history; power() and
 * values() later read the mean from that history. The history and its lock are static, so every
 * object works on the same entries, and an entry keeps the weight it was built with.
 */
#include "obd/powertrain/enginepower.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

std::map<unsigned, std::shared_ptr<EnginePowerData>> EnginePower::s_data;
std::mutex EnginePower::s_lock;

EnginePower::EnginePower(IEcu const& ecu, unsigned vehicleWeight)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_speed(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_POWER, 0), "Engine power", true,
                                  {UNIT_KW, 0, 1000}, {UNIT_HP, 0, 1300}))
    , m_vehicleWeight(vehicleWeight)
{
}

EnginePower::~EnginePower() = default;

TransactionResult EnginePower::update(const std::shared_ptr<IObdProxy>& proxy)
{
    // The factory hands this object's weight to an entry when one is built; EnginePowerData has no
    // setter for it, so a different weight needs a new entry.
    const SampleFeed samples(s_data, s_lock, proxy->ecus(), [this] {
        return std::make_shared<EnginePowerData>(static_cast<double>(m_vehicleWeight));
    });
    samples.prepare();
    const TransactionResult result = m_speed.update(proxy);
    // A failed speed query adds nothing to the history, and its result goes back to the caller
    // unchanged.
    if (result == TR_SUCCESS)
        samples.feed(m_speed, [this](EnginePowerData& d, uint32_t t, const IEcu& e) {
            // The speed must be metric whatever the display units are, because setSpeed() converts
            // from km/h to m/s. With a weight of 1500, going from 36 to 45 km/h in one second (10
            // to 12.5 m/s) gives a sample of about 44.8 kW.
            d.setSpeed(t, m_speed.speed(e, UNIT_SYSTEM_METRIC));
        });
    return result;
}

std::vector<uint8_t> EnginePower::getRequestData() const
{
    // There is no request of its own to send: the data comes from m_speed, so the signature is
    // empty too and both decoders below report failure.
    return {};
}

std::vector<uint8_t> EnginePower::getSignature() const
{
    return {};
}

bool EnginePower::fromBytes(const std::shared_ptr<IEcu>&, const std::vector<uint8_t>&)
{
    return false;
}

ParameterIdentifier::Id EnginePower::pid()
{
    return ParameterIdentifier::PID_ENGINE_POWER;
}

std::string EnginePower::description()
{
    return "Engine power";
}

std::vector<std::shared_ptr<SensorInfo const>> EnginePower::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EnginePower::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // power() returns 0 when there is no entry, so this check keeps a missing reading from being
    // shown as a real 0.
    if (!HasSampleValue(s_data, s_lock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_ENGINE_POWER, 0),
                                                             power(ecu, unitSystem), 0)};
}

int EnginePower::fromPayload(std::shared_ptr<IEcu> const&, std::vector<uint8_t> const&)
{
    return -1;
}

double EnginePower::power(IEcu const& ecu, UnitSystem unitSystem) const
{
    return convert(ReadSampleSet(s_data, s_lock, ecu, [](const EnginePowerData& d) { return d.average(); }),
                   unitSystem);
}

double EnginePower::convert(double kW, UnitSystem unitSystem) const
{
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? kW * ImperialFactor::KW_TO_HP : kW;
}

// Drops the history of all ECUs for all objects, not just this one. Two new speeds are then needed
// before an estimate is possible.
void EnginePower::clear()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
}

void EnginePower::reset()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
}

} // namespace obd
