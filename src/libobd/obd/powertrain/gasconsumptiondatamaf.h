#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/computedsupport.h"

namespace obd {

// The last two samples of each input of the petrol estimate from mass air
// flow for one ECU and the last computed consumptions.
class OBD_EXPORT GasConsumptionDataMaf {
public:
    GasConsumptionDataMaf() = default;

    // The consumption in l/100 km from air flow (g/s), speed (km/h) and lambda.
    static double formula(double maf, double speed, double lambda);

    void addMaf(uint32_t time, double gramsPerSecond);
    void addLambda(uint32_t time, double ratio);
    void addSpeed(uint32_t time, unsigned kmh);
    void compute();
    double average() const;
    // Whether a consumption was computed yet.
    bool hasValue() const { return !m_history.empty(); }
    void clear();

    const std::vector<double>& history() const { return m_history; }

private:
    TimedSample m_maf, m_olderMaf;
    TimedSample m_speed, m_olderSpeed;
    TimedSample m_lambda, m_olderLambda;
    std::vector<double> m_history;
};

} // namespace obd
