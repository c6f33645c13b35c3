/*
 * Derives engine torque from engine speed and power instead of requesting it from the ECU. update
 * runs the two inner parameters and feeds their results into a TorqueData set per ECU, from which
 * torque and values read later. The sets are shared by all Torque objects and guarded by one lock.
 */
#include "obd/powertrain/torque.h"

#include <utility>

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

// Keyed by ECU id and static, so samples outlive the object that gathered them.
std::map<unsigned, std::shared_ptr<TorqueData>> Torque::s_data;
std::mutex Torque::s_lock;

Torque::Torque(IEcu const& ecu, unsigned vehicleWeight)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_power(ecu, vehicleWeight)
    , m_rpm(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_TORQUE, 0), "Engine torque", true,
                                  {UNIT_NM, 0, 2000}, {UNIT_LBF_FT, 0, 1500}))
{
}

Torque::~Torque() = default;

// Speed is requested first, then power. Each is fed as soon as it succeeds, so a failed half
// doesn't discard the other's sample, but success is returned only when both worked.
TransactionResult Torque::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const SampleFeed samples(s_data, s_lock, proxy->ecus());
    samples.prepare();
    const TransactionResult rpmResult = m_rpm.update(proxy);
    if (rpmResult == TR_SUCCESS)
        samples.feed(m_rpm, [this](TorqueData& d, uint32_t t, const IEcu& e) { d.addRpm(t, m_rpm.engineRpm(e)); });
    const TransactionResult powerResult = m_power.update(proxy);
    if (powerResult == TR_SUCCESS) {
        // Taken once, so the power samples of all ECUs in this round carry the same time.
        const uint32_t tick = GetTickMs();
        // The powers are read before this class's lock is taken, so the two
        // class-wide locks are never held together.
        std::vector<std::pair<unsigned, double>> powers;
        for (const auto& ecu : samples.ecus()) {
            // An ECU without a power value is skipped, which keeps a fallback number out of the
            // samples. Power is always read in metric units here; conversion happens on reading
            // torque.
            if (!m_power.values(*ecu, UNIT_SYSTEM_METRIC).empty())
                powers.emplace_back(ecu->id(), m_power.power(*ecu, UNIT_SYSTEM_METRIC));
        }
        std::lock_guard lock(s_lock);
        for (const auto& [id, kW] : powers)
            SampleSetOf(s_data, id, MakeSampleSet<TorqueData>()).addPower(tick, kW);
    }
    return rpmResult == TR_SUCCESS && powerResult == TR_SUCCESS ? TR_SUCCESS : TR_FAILURE;
}

// Empty because this parameter has no request of its own; fromBytes and fromPayload likewise
// reject whatever they are given.
std::vector<uint8_t> Torque::getRequestData() const
{
    return {};
}

// The sum, since update runs the two requests one after the other.
unsigned Torque::timeout() const
{
    return m_rpm.timeout() + m_power.timeout();
}

std::vector<uint8_t> Torque::getSignature() const
{
    return {};
}

bool Torque::fromBytes(const std::shared_ptr<IEcu>&, const std::vector<uint8_t>&)
{
    return false;
}

ParameterIdentifier::Id Torque::pid()
{
    return ParameterIdentifier::PID_ENGINE_TORQUE;
}

std::string Torque::description()
{
    return "Engine torque";
}

std::vector<std::shared_ptr<SensorInfo const>> Torque::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> Torque::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Without a sample value the list stays empty, so no torque is reported for that ECU.
    if (!HasSampleValue(s_data, s_lock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_ENGINE_TORQUE, 0),
                                                             torque(ecu, unitSystem), 0)};
}

int Torque::fromPayload(std::shared_ptr<IEcu> const&, std::vector<uint8_t> const&)
{
    return -1;
}

// Computes the torque from the sample set in Nm and converts only the result, so the shared
// samples don't depend on the caller's unit system.
double Torque::torque(IEcu const& ecu, UnitSystem unitSystem) const
{
    return convert(ReadSampleSet(s_data, s_lock, ecu, [](const TorqueData& d) { return d.torque(); }), unitSystem);
}

double Torque::convert(double nm, UnitSystem unitSystem) const
{
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? nm * ImperialFactor::NM_TO_LBF_FT : nm;
}

// Drops the samples of every ECU for all Torque objects, as the map is static.
void Torque::clear()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
}

void Torque::reset()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
}

} // namespace obd
