/*
 * Names the two unit systems that sensor ranges and statistics distinguish.
 */
#pragma once

namespace obd {

enum UnitSystem : int {
    UNIT_SYSTEM_METRIC = 0,
    UNIT_SYSTEM_IMPERIAL = 1,
};

} // namespace obd
