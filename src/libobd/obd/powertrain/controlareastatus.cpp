/*
 * Maps the low four bits of a status byte to a number and that number to text; 0x06 has bits 1 and
 * 2 set, the lower wins, and the result is 2.
 */
#include "obd/powertrain/controlareastatus.h"

namespace obd {

int ControlAreaStatusOf(uint8_t a)
{
    for (int bit = 0; bit < 4; ++bit) {
        if (a & (1u << bit))
            return bit + 1;
    }
    return 0;
}

std::string ControlAreaStatusText(int status)
{
    switch (status) {
    case 1:
        return "Inside control area";
    case 2:
        return "Outside control area";
    case 3:
        return "Inside NTE carve-out area";
    case 4:
        return "NTE deficiency";
    default:
        return "NA";
    }
}

} // namespace obd
