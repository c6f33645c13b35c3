#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace obd {

// The five-character text of a two-byte trouble code ("P0123", "U0100"); the
// empty text for 00 00, which stands for "no code". Reads the first two bytes
// with a range check: fewer throw std::out_of_range, so callers check first.
std::string DtcToString(std::vector<uint8_t> const& bytes);

} // namespace obd
