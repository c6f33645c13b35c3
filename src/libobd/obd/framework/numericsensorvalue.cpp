/*
 * Holds a number of one of three types and renders it as text or as a double. Doubles go through
 * the formatter built from the precision, while integers are streamed directly.
 */
#include "obd/framework/numericsensorvalue.h"

#include <locale>
#include <sstream>
#include <type_traits>

namespace obd {

NumericSensorValue::NumericSensorValue(int uid)
    : SensorValue(uid)
{
}

NumericSensorValue::~NumericSensorValue() = default;

template <typename T>
ConcreateNumericSensorValue<T>::ConcreateNumericSensorValue(int uid, T value, int precision)
    : NumericSensorValue(uid)
    , m_value(value)
    , m_formater(precision)
{
}

template <typename T>
ConcreateNumericSensorValue<T>::~ConcreateNumericSensorValue() = default;

template <typename T>
std::shared_ptr<ConcreateNumericSensorValue<T>> ConcreateNumericSensorValue<T>::buildObject(int uid, T value,
                                                                                            int precision)
{
    return std::make_shared<ConcreateNumericSensorValue<T>>(uid, value, precision);
}

template <typename T>
std::string ConcreateNumericSensorValue<T>::textualValue() const
{
    // Chosen at compile time per T. The precision has no effect on an integer's own text, but
    // toString(double) still applies it.
    if constexpr (std::is_floating_point_v<T>) {
        return m_formater.toString(m_value);
    } else {
        std::ostringstream out;
        // Keeps a global locale with digit grouping from turning 1500 into "1,500".
        out.imbue(std::locale::classic());
        out << m_value;
        return out.str();
    }
}

template <typename T>
double ConcreateNumericSensorValue<T>::numericValue() const
{
    return static_cast<double>(m_value);
}

template <typename T>
std::string ConcreateNumericSensorValue<T>::toString(double value) const
{
    return m_formater.toString(value);
}

// The member bodies live in this source file, so another T needs a line here and a matching extern
// template in the header.
template class ConcreateNumericSensorValue<double>;
template class ConcreateNumericSensorValue<int>;
template class ConcreateNumericSensorValue<unsigned int>;

} // namespace obd
