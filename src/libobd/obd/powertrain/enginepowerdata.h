#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/computedsupport.h"

namespace obd {

// Speed history and power estimates of one ECU over the last 1000 ms.
class OBD_EXPORT EnginePowerData {
public:
    struct Sample {
        uint32_t time;
        double power; // kW
    };
    static constexpr uint32_t WINDOW_MS = 1000;

    explicit EnginePowerData(double vehicleWeight);

    // A new speed in km/h; an estimate is added when the vehicle speeds up.
    void setSpeed(uint32_t time, unsigned speedKmh);
    void addSample(uint32_t time);
    void removeOldSamples(uint32_t time);
    // Mean power in kW; 0 without samples.
    double average() const;
    // Whether a power can be estimated yet: it takes two vehicle speeds.
    bool hasValue() const { return m_previous.time != 0; }
    void clear();

    double vehicleWeight() const { return m_vehicleWeight; }
    const std::vector<std::shared_ptr<Sample>>& samples() const { return m_samples; }

private:
    double m_vehicleWeight;
    TimedSample m_current;  // m/s
    TimedSample m_previous; // m/s
    std::vector<std::shared_ptr<Sample>> m_samples;
};

} // namespace obd
