#pragma once

#include <map>

#include "obd/ecus/iecu.h"

namespace obd {

// The value a parameter keeps for the ECU, or nullptr when that ECU has not
// answered. Parameters use it to tell "no answer" apart from a decoded 0.
template <typename T>
const T* FindEcuValue(const std::map<unsigned int, T>& values, const IEcu& ecu)
{
    auto it = values.find(ecu.id());
    return it == values.end() ? nullptr : &it->second;
}

} // namespace obd
