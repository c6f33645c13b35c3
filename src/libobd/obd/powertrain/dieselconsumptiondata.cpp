/*
 * Turns timed engine samples into a running diesel consumption figure. Each add method shifts its
 * sample into a newest/older pair; speed, load and lambda then call compute(), which adds one
 * formula() result to the history that average() reads.
 */
#include "obd/powertrain/dieselconsumptiondata.h"

namespace obd {

double DieselConsumptionData::formula(double maf, double speed, double load, double lambda)
{
    if (static_cast<int>(load) == 0)
        return 0.0;
    if (load < 2 || speed < 2)
        return 0.5;
    // For example maf 20, speed 60, load 50 and lambda 1 give 20 / 12.064 * 0.5 / 60 * 360, about
    // 4.97.
    return maf / ((lambda * 14.5) * 0.832) * (load / 100) / speed * 360;
}

void DieselConsumptionData::addMaf(uint32_t time, double gramsPerSecond)
{
    ShiftSample(m_maf, m_olderMaf, time, gramsPerSecond);
}

void DieselConsumptionData::addSpeed(uint32_t time, unsigned kmh)
{
    ShiftSample(m_speed, m_olderSpeed, time, static_cast<double>(kmh));
    compute();
}

void DieselConsumptionData::addLoad(uint32_t time, double percent)
{
    ShiftSample(m_load, m_olderLoad, time, percent);
    compute();
}

void DieselConsumptionData::addLambda(uint32_t time, double ratio)
{
    ShiftSample(m_lambda, m_olderLambda, time, ratio);
    compute();
}

void DieselConsumptionData::compute()
{
    // The newest air flow sample sets the moment to which the other readings are matched, so
    // addMaf() itself adds nothing to the history.
    const uint32_t t = m_maf.time;
    const double lambda = LambdaAt(m_lambda, m_olderLambda, t);
    // Two samples with equal times span no interval to interpolate over.
    if (m_speed.time - m_olderSpeed.time == 0 || m_load.time - m_olderLoad.time == 0)
        return;
    const double load = InterpolateSample(m_load, m_olderLoad, t);
    const double speed = SpeedAt(m_speed, m_olderSpeed, t);
    AddToHistory(m_history, formula(m_maf.value, speed, load, lambda), lambda == 1.0 ? 2 : 3);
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
