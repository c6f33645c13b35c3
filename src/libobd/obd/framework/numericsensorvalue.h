#pragma once

#include <memory>
#include <string>

#include "obd/framework/sensorvalue.h"
#include "obd/framework/typedvalueformater.h"
#include "obd/obdexport.h"

namespace obd {

// A numeric sensor value: the number, and formatting with its precision.
class OBD_EXPORT NumericSensorValue : public SensorValue {
public:
    explicit NumericSensorValue(int uid);
    ~NumericSensorValue() override;
    std::string textualValue() const override = 0;
    virtual double numericValue() const = 0;
    // Formats any number the way this value is shown.
    virtual std::string toString(double value) const = 0;
};

// The numeric value of T = double, int or unsigned int. Doubles are shown
// rounded to the precision; integers as plain decimal digits.
template <typename T>
class OBD_EXPORT ConcreateNumericSensorValue : public NumericSensorValue {
public:
    ConcreateNumericSensorValue(int uid, T value, int precision);
    ~ConcreateNumericSensorValue() override;

    static std::shared_ptr<ConcreateNumericSensorValue<T>> buildObject(int uid, T value, int precision);

    std::string textualValue() const override;
    double numericValue() const override;
    std::string toString(double value) const override;

private:
    T m_value;
    TypedValueFormater m_formater;
};

extern template class ConcreateNumericSensorValue<double>;
extern template class ConcreateNumericSensorValue<int>;
extern template class ConcreateNumericSensorValue<unsigned int>;

} // namespace obd
