#include "dieselconsumptiondata.h"

namespace obd {

double DieselConsumptionData::formula(double maf, double speed, double load, double lambda)
{
    if (static_cast<int>(load) == 0)
        return 0.0;
    if (load < 2 || speed < 2)
        return 0.5;
    return maf / ((lambda * 14.5) * 0.832) * (load / 100) / speed * 360;
}

void DieselConsumptionData::shift(TimedSample& newest, TimedSample& older, uint32_t time, double value)
{
    older = newest;
    newest = {time, value};
}

void DieselConsumptionData::addMaf(uint32_t time, double gramsPerSecond)
{
    shift(m_maf, m_olderMaf, time, gramsPerSecond);
}

void DieselConsumptionData::addSpeed(uint32_t time, unsigned kmh)
{
    shift(m_speed, m_olderSpeed, time, static_cast<double>(kmh));
    compute();
}

void DieselConsumptionData::addLoad(uint32_t time, double percent)
{
    shift(m_load, m_olderLoad, time, percent);
    compute();
}

void DieselConsumptionData::addLambda(uint32_t time, double ratio)
{
    shift(m_lambda, m_olderLambda, time, ratio);
    compute();
}

void DieselConsumptionData::compute()
{
    const uint32_t t = m_maf.time;
    double lambda = 1.0;
    if (m_lambda.time - m_olderLambda.time > 0)
        lambda = InterpolateSample(m_lambda, m_olderLambda, t);
    if (m_speed.time - m_olderSpeed.time == 0 || m_load.time - m_olderLoad.time == 0)
        return;
    const double load = InterpolateSample(m_load, m_olderLoad, t);
    // A vehicle whose newest speed says it stands is not given a speed
    // interpolated from before it stopped (a tiny divisor, a huge value).
    const double speed = m_speed.value < 2 ? m_speed.value : InterpolateSample(m_speed, m_olderSpeed, t);
    const double value = formula(m_maf.value, speed, load, lambda);
    m_history.push_back(value < 0 ? 0.0 : value);
    const std::size_t limit = lambda == 1.0 ? 2 : 3;
    if (m_history.size() > limit)
        m_history.erase(m_history.begin());
}

double DieselConsumptionData::average() const
{
    return Mean(m_history);
}

void DieselConsumptionData::clear()
{
    *this = DieselConsumptionData();
}

} // namespace obd
