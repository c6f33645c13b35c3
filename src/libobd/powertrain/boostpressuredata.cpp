#include "boostpressuredata.h"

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
    m_samples.push_back(std::make_shared<Sample>(Sample{time, m_manifoldPressure - m_barometricPressure}));
    while (!m_samples.empty() && time - m_samples.front()->time > WINDOW_MS)
        m_samples.erase(m_samples.begin());
}

double BoostPressureData::average() const
{
    if (m_samples.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& sample : m_samples)
        sum += sample->boost;
    return sum / static_cast<double>(m_samples.size());
}

void BoostPressureData::clear()
{
    m_barometricPressure = STANDARD_BAROMETRIC_KPA;
    m_manifoldTime = 0;
    m_manifoldPressure = 0.0;
    m_samples.clear();
}

} // namespace obd
