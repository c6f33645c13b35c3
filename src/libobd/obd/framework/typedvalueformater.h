#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// Rounds a number to a fixed count of decimals (halves upward) and writes it
// in fixed-point notation with exactly that many decimals.
class OBD_EXPORT TypedValueFormater {
public:
    explicit TypedValueFormater(int precision);
    std::string toString(double x) const;

private:
    double fixPrecision(double x) const;

    int m_precision;
    int m_scale;
};

} // namespace obd
