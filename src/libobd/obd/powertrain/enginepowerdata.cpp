#include "obd/powertrain/enginepowerdata.h"

namespace obd {

EnginePowerData::EnginePowerData(double vehicleWeight)
    : m_vehicleWeight(vehicleWeight)
{
}

void EnginePowerData::setSpeed(uint32_t time, unsigned speedKmh)
{
    m_previous = m_current;
    m_current = {time, speedKmh * 0.2777777777777778};
    // A previous tick of 0 means there was no earlier speed.
    if (m_previous.time != 0)
        addSample(time);
    removeOldSamples(time);
}

void EnginePowerData::addSample(uint32_t time)
{
    const double vp = m_previous.value;
    const double vc = m_current.value;
    const double m = m_vehicleWeight;
    if (!(vc - vp > 0))
        return;
    const double dt = static_cast<double>(m_current.time - m_previous.time) / 1000.0;
    if (!(dt > 0))
        return;
    // Mean of the kinetic-energy and the force-times-speed estimates, plus the
    // air resistance, in kW.
    const double p = (((vc * vc - vp * vp) * (m * 0.5) / dt + m * vc * ((vc - vp) / dt)) * 0.5 +
                      vc * vc * vc * 0.6121 * 0.3 * 0.79) *
                     0.001;
    m_samples.push_back(std::make_shared<Sample>(Sample{time, p}));
}

void EnginePowerData::removeOldSamples(uint32_t time)
{
    DropSamplesBefore(m_samples, time, WINDOW_MS);
}

double EnginePowerData::average() const
{
    return MeanOf(m_samples, &Sample::power);
}

void EnginePowerData::clear()
{
    m_current = {};
    m_previous = {};
    m_samples.clear();
}

} // namespace obd
