/*
 * Computes boost pressure from two ordinary requests, manifold and barometric, whose answers feed
 * per-ECU sample sets shared by all objects. update runs the barometric request first when it is
 * due, so the manifold samples that follow subtract the newest barometric value. Reading goes the
 * other way: values and pressure take the average of the ECU's set in kPa and convert it last.
 * s_lock guards the shared samples and the barometric schedule.
 */
#include "obd/powertrain/boostpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

std::map<unsigned, std::shared_ptr<BoostPressureData>> BoostPressure::s_data;
std::mutex BoostPressure::s_lock;
uint32_t BoostPressure::s_lastBarometric = 0;
// Kept apart from the tick, because 0 in s_lastBarometric could also be a real tick.
bool BoostPressure::s_barometricAsked = false;

BoostPressure::BoostPressure(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_manifold(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_barometric(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE, 0), "Boost pressure", true,
                                  {UNIT_KPA, 0, 255}, {UNIT_PSI, 0, 255 * ImperialFactor::KPA_TO_PSI}))
{
}

BoostPressure::~BoostPressure() = default;

// Barometric support is not required, since a sample set starts out with standard air pressure.
bool BoostPressure::isValid(IEcu const& ecu)
{
    return ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_MANIFOLD_PRESSURE, 0);
}

TransactionResult BoostPressure::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const SampleFeed samples(s_data, s_lock, proxy->ecus());
    const auto barometricPid = static_cast<uint8_t>(m_barometric.pid());
    bool anyBarometric = false;
    for (const auto& ecu : samples.ecus()) {
        anyBarometric = anyBarometric || ecu->isSupported(OBD_MODE_CURRENT_DATA, barometricPid, 0);
    }
    samples.prepare();
    bool askBarometric = false;
    {
        std::lock_guard lock(s_lock);
        const uint32_t now = GetTickMs();
        // The flag lets the first request through even when the tick count is still below the
        // interval. Unsigned subtraction survives a wrap of the counter: from 0xFFFFFF00 to
        // 0x00001400 it gives 5376 ms, so the request is due.
        if (anyBarometric && (!s_barometricAsked || now - s_lastBarometric > BAROMETRIC_INTERVAL_MS)) {
            // Stamped before the request, so a failed one waits its turn too.
            s_lastBarometric = now;
            s_barometricAsked = true;
            askBarometric = true;
        }
    }
    // Runs after the lock is released, so the schedule is not held during the request. A failed
    // barometric request is not reported; the sets keep the value they had.
    if (askBarometric && m_barometric.update(proxy) == TR_SUCCESS)
        samples.forEachAnswered(m_barometric, [this](BoostPressureData& d, const IEcu& e) {
            d.setBarometricPressure(m_barometric.pressure(e, UNIT_SYSTEM_METRIC));
        });
    const TransactionResult result = m_manifold.update(proxy);
    if (result == TR_SUCCESS)
        samples.feed(m_manifold, [this](BoostPressureData& d, uint32_t t, const IEcu& e) {
            d.setManifoldPressure(t, m_manifold.pressure(e, UNIT_SYSTEM_METRIC));
        });
    return result;
}

std::vector<uint8_t> BoostPressure::getRequestData() const
{
    return {};
}

// update may run both requests one after the other, so the sum is needed even though most calls
// could skip the barometric one.
unsigned BoostPressure::timeout() const
{
    return m_barometric.timeout() + m_manifold.timeout();
}

std::vector<uint8_t> BoostPressure::getSignature() const
{
    return {};
}

bool BoostPressure::fromBytes(const std::shared_ptr<IEcu>&, const std::vector<uint8_t>&)
{
    return false;
}

ParameterIdentifier::Id BoostPressure::pid()
{
    return ParameterIdentifier::PID_BOOST_PRESSURE;
}

std::string BoostPressure::description()
{
    return "Boost pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> BoostPressure::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> BoostPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (!HasSampleValue(s_data, s_lock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE, 0),
                                                             pressure(ecu, unitSystem), 1)};
}

int BoostPressure::fromPayload(std::shared_ptr<IEcu> const&, std::vector<uint8_t> const&)
{
    return -1;
}

double BoostPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    return convert(ReadSampleSet(s_data, s_lock, ecu, [](const BoostPressureData& d) { return d.average(); }),
                   unitSystem);
}

double BoostPressure::convert(double kPa, UnitSystem unitSystem) const
{
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? kPa * ImperialFactor::KPA_TO_PSI : kPa;
}

// Leaves the barometric schedule as it is, so the next request still waits for its interval.
void BoostPressure::clear()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
}

void BoostPressure::reset()
{
    std::lock_guard lock(s_lock);
    s_data.clear();
    s_lastBarometric = 0;
    // This makes the next update ask for the barometric pressure at once, whatever the tick.
    s_barometricAsked = false;
}

} // namespace obd
