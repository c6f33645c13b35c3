#pragma once

#include <cstdint>

#include "tvn/tvnexport.h"

namespace tvn {

// The whole-number display range of a numeric sensor, as the OBD library
// gives it. It describes the sensor for display; nothing clamps values to it.
struct TVN_EXPORT SensorLimits {
    SensorLimits(int32_t min, int32_t max);
    SensorLimits(const SensorLimits& other);
    SensorLimits(SensorLimits&& other);
    ~SensorLimits();
    SensorLimits& operator=(const SensorLimits&) = delete;
    SensorLimits& operator=(SensorLimits&&) = delete;

    const int32_t min;
    const int32_t max;
};

} // namespace tvn
