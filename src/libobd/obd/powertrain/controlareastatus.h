#pragma once

// The not-to-exceed control-area status that PIDs 0x7D (NOx) and 0x7E
// (particulate matter) report in the same layout.

#include <cstdint>
#include <string>

namespace obd {

// The area named by the lowest set bit among bits 0-3 of byte A (bit 0 gives
// 1 ... bit 3 gives 4); 0 when none of them is set. Bits 4-7 are ignored.
int ControlAreaStatusOf(uint8_t a);

// Text of an area status 1 to 4; "NA" for any other number.
std::string ControlAreaStatusText(int status);

} // namespace obd
