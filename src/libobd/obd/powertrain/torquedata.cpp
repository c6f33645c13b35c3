#include "obd/powertrain/torquedata.h"

namespace obd {

void TorqueData::addPower(uint32_t time, double kW)
{
    ShiftSample(m_power, m_olderPower, time, kW);
    calculate();
}

void TorqueData::addRpm(uint32_t time, unsigned rpm)
{
    ShiftSample(m_rpm, m_olderRpm, time, static_cast<double>(rpm));
}

void TorqueData::calculate()
{
    const uint32_t span = m_power.time - m_olderPower.time;
    if (span == 0)
        return;
    // The engine speed must lie between the two power samples; an older one
    // (its request failed) would interpolate across a wrapped difference.
    const uint32_t offset = m_rpm.time - m_olderPower.time;
    if (offset > span)
        return;
    const double p = (m_power.value - m_olderPower.value) / static_cast<double>(span) * static_cast<double>(offset) +
                     m_olderPower.value;
    const double n = m_rpm.value;
    m_torque = n > 0 ? p * 1000.0 / (n / 60.0 * 6.283185307179586) : 0.0;
    m_computed = true;
}

void TorqueData::clear()
{
    *this = TorqueData();
}

} // namespace obd
