#pragma once

#include <cstdint>

namespace tvn {

// The malfunction indicator lamp.
enum class MilStatus : int32_t {
    Off = 0,
    On = 1,
};

} // namespace tvn
