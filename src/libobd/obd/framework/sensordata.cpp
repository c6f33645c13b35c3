/*
 * Folds readings one by one into running figures without storing the samples. setValue tells
 * numbers from texts by the value's dynamic type, and the value it keeps later formats all the
 * figures. The methods here do not take the lock themselves.
 */
#include "obd/framework/sensordata.h"

#include <algorithm>

#include "obd/framework/numericsensorvalue.h"

namespace obd {

void SensorData::setValue(const std::shared_ptr<SensorValue>& value, UnitSystem unitSystem)
{
    // Must come before the new sample is counted: with m_count back at 0, update() takes that
    // sample as both minimum and maximum.
    if (unitSystem != m_unitSystem) {
        m_text.clear();
        m_current = m_max = m_min = m_average = 0;
        m_count = 0;
        m_unitSystem = unitSystem;
    }
    m_sensorValue = value;
    if (auto numeric = std::dynamic_pointer_cast<NumericSensorValue>(value)) {
        update(numeric->numericValue());
    } else if (value) {
        m_text = value->textualValue();
    }
}

void SensorData::update(double sample)
{
    ++m_count;
    m_current = sample;
    if (m_count == 1) {
        m_min = m_max = sample;
    } else {
        m_min = std::min(sample, m_min);
        m_max = std::max(sample, m_max);
    }
    // Running mean, with m_count already raised: samples 10 and 20 take it from 0 to 10, then to
    // 10 + (20 - 10) / 2 = 15.
    m_average += (sample - m_average) / m_count;
}

bool SensorData::isNumeric() const
{
    return std::dynamic_pointer_cast<NumericSensorValue>(m_sensorValue) != nullptr;
}

std::string SensorData::format(double number) const
{
    auto numeric = std::dynamic_pointer_cast<NumericSensorValue>(m_sensorValue);
    return numeric ? numeric->toString(number) : std::string();
}

std::string SensorData::value() const
{
    return isNumeric() ? format(m_current) : m_text;
}

std::string SensorData::minimum() const
{
    return format(m_min);
}

std::string SensorData::maximum() const
{
    return format(m_max);
}

std::string SensorData::average() const
{
    return format(m_average);
}

} // namespace obd
