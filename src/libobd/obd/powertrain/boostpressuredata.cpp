/*
 * Turns each manifold reading into a boost sample and averages those still inside the time window.
 */
#include "obd/powertrain/boostpressuredata.h"

#include "obd/powertrain/computedsupport.h"

namespace obd {

void BoostPressureData::setBarometricPressure(double kPa)
{
    m_barometricPressure = kPa;
}

void BoostPressureData::setManifoldPressure(uint32_t time, double kPa)
{
    m_manifoldTime = time;
    m_manifoldPressure = kPa;
    addSample(time);
}

void BoostPressureData::addSample(uint32_t time)
{
    // The difference is fixed here, so a later barometric value does not alter stored samples.
    // With 150 kPa manifold and 101.325 kPa barometric, 48.675 is stored.
    m_samples.push_back(std::make_shared<Sample>(Sample{time, m_manifoldPressure - m_barometricPressure}));
    DropSamplesBefore(m_samples, time, WINDOW_MS);
}

double BoostPressureData::average() const
{
    return MeanOf(m_samples, &Sample::boost);
}

void BoostPressureData::clear()
{
    m_barometricPressure = STANDARD_BAROMETRIC_KPA;
    m_manifoldTime = 0;
    m_manifoldPressure = 0.0;
    m_samples.clear();
}

} // namespace obd
