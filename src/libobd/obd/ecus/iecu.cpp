#include "obd/ecus/iecu.h"

namespace obd {

namespace {

struct LocationMask {
    int location;
    uint8_t mask;
};

// Banks 3 and 4 (the PID 0x1D layout) share their bits with bank 2.
constexpr LocationMask LOCATION_MASKS[] = {
    {OSL_B1S1, 0x01}, {OSL_B1S2, 0x02}, {OSL_B1S3, 0x04}, {OSL_B1S4, 0x08}, {OSL_B2S1, 0x10}, {OSL_B2S2, 0x20},
    {OSL_B2S3, 0x40}, {OSL_B2S4, 0x80}, {OSL_B3S1, 0x10}, {OSL_B3S2, 0x20}, {OSL_B4S1, 0x40}, {OSL_B4S2, 0x80},
};

} // namespace

uint8_t OxygenSensorLocationToMask(int location)
{
    for (const LocationMask& row : LOCATION_MASKS) {
        if (row.location == location) {
            return row.mask;
        }
    }
    return 0;
}

} // namespace obd
