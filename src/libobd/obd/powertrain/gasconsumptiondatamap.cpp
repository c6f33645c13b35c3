/*
 * Estimates petrol consumption for engines without an air flow reading, deriving the air mass from
 * manifold pressure, engine speed and temperature. The pressure sample sets the reference time and
 * is added first; adding one of the other inputs triggers compute, which brings them to that time
 * and appends a result to the history.
 */
#include "obd/powertrain/gasconsumptiondatamap.h"

#include <algorithm>

namespace obd {

GasConsumptionDataMap::GasConsumptionDataMap(double volumetricEfficiency, double engineDisplacement)
    : m_volumetricEfficiency(volumetricEfficiency)
    , m_engineDisplacement(engineDisplacement)
{
}

double GasConsumptionDataMap::formula(double pressure, double rpm, double temperature, double speed, double lambda,
                                      double volumetricEfficiency, double displacement)
{
    // Handles standstill, where consumption per distance has no finite value. From 2 to 5 km/h the
    // division below uses 5. As an example, 40 kPa, 2000 rpm, 26.85 °C, 80 % and 2 l give about
    // 12.39 g/s of air, or 4.07 l/100 km at 100 km/h and lambda 1.
    if (speed < 2)
        return 0.5;
    // Air mass per second by the ideal gas law (molar mass of air over the gas
    // constant), then the fuel volume per 100 km.
    return rpm / 60 * pressure / (temperature + 273.15) * (volumetricEfficiency / 100) * (displacement * 0.5) * 28.966 /
           8.3144621 / ((lambda * 14.7) * 0.745) / std::max(5.0, speed) * 360;
}

void GasConsumptionDataMap::setVolumetricEfficiency(double percent)
{
    m_volumetricEfficiency = percent;
}

void GasConsumptionDataMap::setEngineDisplacement(double litres)
{
    m_engineDisplacement = litres;
}

void GasConsumptionDataMap::addPressure(uint32_t time, double kPa)
{
    ShiftSample(m_pressure, m_olderPressure, time, kPa);
}

void GasConsumptionDataMap::addTemperature(uint32_t time, int celsius)
{
    ShiftSample(m_temperature, m_olderTemperature, time, static_cast<double>(celsius));
    compute();
}

void GasConsumptionDataMap::addLambda(uint32_t time, double ratio)
{
    ShiftSample(m_lambda, m_olderLambda, time, ratio);
    compute();
}

void GasConsumptionDataMap::addSpeed(uint32_t time, unsigned kmh)
{
    ShiftSample(m_speed, m_olderSpeed, time, static_cast<double>(kmh));
    compute();
}

void GasConsumptionDataMap::addRpm(uint32_t time, unsigned rpm)
{
    ShiftSample(m_rpm, m_olderRpm, time, static_cast<double>(rpm));
    compute();
}

void GasConsumptionDataMap::compute()
{
    const uint32_t t = m_pressure.time;
    const double lambda = LambdaAt(m_lambda, m_olderLambda, t);
    // Without two differently timed samples there is no time span to interpolate over, so nothing
    // is recorded; the same holds for temperature below.
    if (m_speed.time - m_olderSpeed.time == 0 || m_rpm.time - m_olderRpm.time == 0)
        return;
    if (m_temperature.time - m_olderTemperature.time == 0)
        return;
    const double rpm = InterpolateSample(m_rpm, m_olderRpm, t);
    const double temperature = InterpolateSample(m_temperature, m_olderTemperature, t);
    const double speed = SpeedAt(m_speed, m_olderSpeed, t);
    const double value =
        formula(m_pressure.value, rpm, temperature, speed, lambda, m_volumetricEfficiency, m_engineDisplacement);
    AddToHistory(m_history, value, lambda == 1.0 ? 3 : 4);
}

double GasConsumptionDataMap::average() const
{
    return Mean(m_history);
}

void GasConsumptionDataMap::clear()
{
    // The assignment below replaces the whole object, so the engine settings are saved first and
    // survive the clearing of samples and history.
    const double ve = m_volumetricEfficiency;
    const double displacement = m_engineDisplacement;
    *this = GasConsumptionDataMap(ve, displacement);
}

} // namespace obd
