/*
 * Converts metric results to imperial units by one multiplication each, without rounding or range
 * checks.
 */
#include "obd/framework/measurementunit.h"

namespace obd {

double CelsiusPerSecondToFahrenheitPerSecond(double value)
{
    // A rate has no zero point, so the 32-degree offset of temperatures is left out: 10 becomes
    // 18.
    return value * 1.8;
}

double GramsPerSecondToPoundsPerSecond(double value)
{
    return value * 0.00220462262;
}

double GramsToPounds(double value)
{
    return value * 0.00220462262185;
}

double KilojoulesToBtu(double value)
{
    return value * 0.947816987913;
}

} // namespace obd
