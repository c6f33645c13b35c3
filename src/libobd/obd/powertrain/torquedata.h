#pragma once

#include <cstdint>

#include "obd/obdexport.h"
#include "obd/powertrain/computedsupport.h"

namespace obd {

// The last two power and engine-speed samples of one ECU and the torque
// worked out from them.
class OBD_EXPORT TorqueData {
public:
    TorqueData() = default;

    // A new power in kW; recomputes the torque.
    void addPower(uint32_t time, double kW);
    // A new engine speed; no computation.
    void addRpm(uint32_t time, unsigned rpm);
    void calculate();
    // Newton metres.
    double torque() const { return m_torque; }
    // Whether a torque was computed yet.
    bool hasValue() const { return m_computed; }
    void clear();

private:
    TimedSample m_power;
    TimedSample m_olderPower;
    TimedSample m_rpm;
    TimedSample m_olderRpm;
    double m_torque = 0.0;
    bool m_computed = false;
};

} // namespace obd
