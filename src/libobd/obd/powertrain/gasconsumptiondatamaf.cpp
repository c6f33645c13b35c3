/*
 * Estimates petrol consumption from timed air flow, lambda and speed samples. The air flow sample
 * sets the reference time, so it is added first; adding lambda or speed then triggers compute.
 */
#include "obd/powertrain/gasconsumptiondatamaf.h"

namespace obd {

double GasConsumptionDataMaf::formula(double maf, double speed, double lambda)
{
    if (speed < 2)
        return 0.5;
    // 10.95 g/s at 100 km/h and lambda 1 gives about 3.6.
    return maf / ((lambda * 14.7) * 0.745) / speed * 360;
}

void GasConsumptionDataMaf::addMaf(uint32_t time, double gramsPerSecond)
{
    ShiftSample(m_maf, m_olderMaf, time, gramsPerSecond);
}

void GasConsumptionDataMaf::addLambda(uint32_t time, double ratio)
{
    ShiftSample(m_lambda, m_olderLambda, time, ratio);
    compute();
}

void GasConsumptionDataMaf::addSpeed(uint32_t time, unsigned kmh)
{
    ShiftSample(m_speed, m_olderSpeed, time, static_cast<double>(kmh));
    compute();
}

void GasConsumptionDataMaf::compute()
{
    const uint32_t t = m_maf.time;
    const double lambda = LambdaAt(m_lambda, m_olderLambda, t);
    // Two speed samples with different times are needed before a consumption is recorded.
    if (m_speed.time - m_olderSpeed.time == 0)
        return;
    AddToHistory(m_history, formula(m_maf.value, SpeedAt(m_speed, m_olderSpeed, t), lambda), lambda == 1.0 ? 1 : 2);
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
