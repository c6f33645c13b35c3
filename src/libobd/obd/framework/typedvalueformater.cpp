/*
 * Rounds a number to the set decimals, then prints it with that same precision.
 */
#include "obd/framework/typedvalueformater.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace obd {

TypedValueFormater::TypedValueFormater(int precision)
    : m_precision(precision)
    , m_scale(static_cast<int>(std::pow(10.0, precision)))
{
}

double TypedValueFormater::fixPrecision(double x) const
{
    const double scale = static_cast<double>(m_scale);
    // With precision 1 the scale is 10: 2.25 becomes floor(23.0) / 10 = 2.3, and -2.25 becomes
    // floor(-22.0) / 10 = -2.2.
    return std::floor(x * scale + 0.5) / scale;
}

std::string TypedValueFormater::toString(double x) const
{
    double rounded = fixPrecision(x);
    if (rounded == 0.0) {
        rounded = 0.0; // no "-0.0" for a value rounded to zero
    }
    std::ostringstream out;
    // Keeps the decimal point a dot whatever the global locale is.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(m_precision);
    out << rounded;
    return out.str();
}

} // namespace obd
