#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"
#include "obd/powertrain/computedsupport.h"

namespace obd {

// The last two samples of each input of the speed-density petrol estimate
// for one ECU, the engine settings, and the last computed consumptions.
class OBD_EXPORT GasConsumptionDataMap {
public:
    GasConsumptionDataMap(double volumetricEfficiency, double engineDisplacement);

    // l/100 km from manifold pressure (kPa), engine speed (rpm), intake air
    // temperature (°C), speed (km/h), lambda, volumetric efficiency (%) and
    // displacement (l).
    static double formula(double pressure, double rpm, double temperature, double speed, double lambda,
                          double volumetricEfficiency, double displacement);

    void setVolumetricEfficiency(double percent);
    void setEngineDisplacement(double litres);
    void addPressure(uint32_t time, double kPa);
    void addTemperature(uint32_t time, int celsius);
    void addLambda(uint32_t time, double ratio);
    void addSpeed(uint32_t time, unsigned kmh);
    void addRpm(uint32_t time, unsigned rpm);
    void compute();
    double average() const;
    // Whether a consumption was computed yet.
    bool hasValue() const { return !m_history.empty(); }
    void clear();

    double volumetricEfficiency() const { return m_volumetricEfficiency; }
    double engineDisplacement() const { return m_engineDisplacement; }
    const std::vector<double>& history() const { return m_history; }

private:
    double m_volumetricEfficiency;
    double m_engineDisplacement;
    TimedSample m_speed, m_olderSpeed;
    TimedSample m_rpm, m_olderRpm;
    TimedSample m_pressure, m_olderPressure;
    TimedSample m_temperature, m_olderTemperature;
    TimedSample m_lambda, m_olderLambda;
    std::vector<double> m_history;
};

} // namespace obd
