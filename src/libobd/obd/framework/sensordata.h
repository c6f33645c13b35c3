#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "obd/framework/sensorvalue.h"
#include "obd/framework/unitsystem.h"

namespace obd {

// Running statistics of one sensor uid: the last value, minimum, maximum and
// mean of its numeric samples, or the last text. Samples of one unit system
// are never mixed with those of the other: a value in another unit system
// starts the statistics afresh. Hold lock() while updating and reading.
class SensorData {
public:
    SensorData() = default;
    SensorData(const SensorData&) = delete;
    SensorData& operator=(const SensorData&) = delete;

    std::mutex& lock() { return m_lock; }

    // Keeps the value; a number becomes a sample, a text the last text.
    void setValue(const std::shared_ptr<SensorValue>& value, UnitSystem unitSystem);
    void update(double sample);
    bool isNumeric() const;
    // With the precision of the last value when numeric; the last text and
    // three empty texts otherwise.
    std::string value() const;
    std::string minimum() const;
    std::string maximum() const;
    std::string average() const;

private:
    std::string format(double number) const;

    std::mutex m_lock;
    std::string m_text;
    double m_current = 0;
    double m_max = 0;
    double m_min = 0;
    double m_average = 0;
    uint32_t m_count = 0;
    std::shared_ptr<SensorValue> m_sensorValue;
    UnitSystem m_unitSystem = UNIT_SYSTEM_METRIC;
};

} // namespace obd
