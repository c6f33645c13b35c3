#include "gasconsumptiondatamaf.h"

namespace obd {

double GasConsumptionDataMaf::formula(double maf, double speed, double lambda)
{
    if (speed < 2)
        return 0.5;
    return maf / ((lambda * 14.7) * 0.745) / speed * 360;
}

void GasConsumptionDataMaf::addMaf(uint32_t time, double gramsPerSecond)
{
    m_olderMaf = m_maf;
    m_maf = {time, gramsPerSecond};
}

void GasConsumptionDataMaf::addLambda(uint32_t time, double ratio)
{
    m_olderLambda = m_lambda;
    m_lambda = {time, ratio};
    compute();
}

void GasConsumptionDataMaf::addSpeed(uint32_t time, unsigned kmh)
{
    m_olderSpeed = m_speed;
    m_speed = {time, static_cast<double>(kmh)};
    compute();
}

void GasConsumptionDataMaf::compute()
{
    const uint32_t t = m_maf.time;
    double lambda = 1.0;
    if (m_lambda.time - m_olderLambda.time > 0)
        lambda = InterpolateSample(m_lambda, m_olderLambda, t);
    if (m_speed.time - m_olderSpeed.time == 0)
        return;
    // A vehicle whose newest speed says it stands keeps the standing value.
    const double speed = m_speed.value < 2 ? m_speed.value : InterpolateSample(m_speed, m_olderSpeed, t);
    const double value = formula(m_maf.value, speed, lambda);
    m_history.push_back(value < 0 ? 0.0 : value);
    const std::size_t limit = lambda == 1.0 ? 1 : 2;
    if (m_history.size() > limit)
        m_history.erase(m_history.begin());
}

double GasConsumptionDataMaf::average() const
{
    return Mean(m_history);
}

void GasConsumptionDataMaf::clear()
{
    *this = GasConsumptionDataMaf();
}

} // namespace obd
