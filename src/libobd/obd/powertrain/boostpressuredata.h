#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// Boost samples of one ECU over the last 750 ms.
class OBD_EXPORT BoostPressureData {
public:
    struct Sample {
        uint32_t time;
        double boost; // kPa, manifold minus barometric pressure
    };
    static constexpr uint32_t WINDOW_MS = 750;
    static constexpr double STANDARD_BAROMETRIC_KPA = 101.325;

    BoostPressureData() = default;

    void setBarometricPressure(double kPa);
    // Stores the manifold pressure and adds a sample at `time`.
    void setManifoldPressure(uint32_t time, double kPa);
    void addSample(uint32_t time);
    // Mean boost of the samples in kPa; 0 without samples.
    double average() const;
    // Whether a pressure was sampled yet.
    bool hasValue() const { return !m_samples.empty(); }
    void clear();

    double barometricPressure() const { return m_barometricPressure; }
    const std::vector<std::shared_ptr<Sample>>& samples() const { return m_samples; }

private:
    double m_barometricPressure = STANDARD_BAROMETRIC_KPA;
    uint32_t m_manifoldTime = 0;
    double m_manifoldPressure = 0.0;
    std::vector<std::shared_ptr<Sample>> m_samples;
};

} // namespace obd
