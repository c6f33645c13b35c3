#pragma once

#include <cstdint>

namespace tvn {

// Which list of trouble codes is wanted.
enum class TroubleCodeType : int32_t {
    Confirmed = 0, // service 03
    Pending = 1,   // service 07
    Permanent = 2, // service 0A
};

} // namespace tvn
