/*
 * Turns a sensor record into the limits and display texts of the models. Both builders return null
 * when their part of the record is absent; the value builder sends four texts through
 * FormatValueText, which chooses by PID. Run times are parsed as integers and split into two
 * units, and a text that fails to parse drops out of the switch to the plain form with the unit's
 * label.
 */
#include "tvn/valuetext.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "obd/framework/parameteridentifier.h"
#include "tvn/measurementunitstring.h"

namespace tvn {

namespace {

// Spelled out instead of calling std::isspace, so the result does not depend on the locale and a
// negative char needs no cast.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer the way the duration texts are read: leading white
// space, an optional sign, then digits up to the first character that is not
// one ("12.7" reads 12). Nothing when there is no digit or the number does
// not fit T.
template <typename T>
std::optional<T> ReadInteger(const std::string& text)
{
    using Unsigned = std::make_unsigned_t<T>;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The largest magnitude allowed. A negative number may be one larger: for int32_t 2147483648
    // against 2147483647.
    const Unsigned limit =
        negative ? Unsigned(std::numeric_limits<T>::max()) + 1u : Unsigned(std::numeric_limits<T>::max());
    const std::size_t first = i;
    Unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<Unsigned>(text[i] - '0');
        // Tests before multiplying, so value cannot wrap. With limit 2147483647 and value
        // 214748364, digit 7 passes because (limit - 7) / 10 is 214748364, while digit 8 gives
        // 214748363 and is refused.
        if (value > (limit - digit) / 10u)
            return std::nullopt;
        value = value * 10u + digit;
    }
    // Without this, "abc" or a lone "-" would read as 0 and be shown as a run time.
    if (i == first)
        return std::nullopt;
    if (!negative)
        return static_cast<T>(value);
    // -limit is the type's minimum, which has no positive counterpart.
    return value == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(value));
}

std::string Label(MeasurementUnit unit)
{
    return ConvertMeasurementUnitToString(unit);
}

std::string WithUnit(const std::string& text, MeasurementUnit unit)
{
    // Returning early avoids a trailing blank with no label after it.
    if (unit == UNIT_NONE)
        return text;
    std::string result;
    std::string label = Label(unit);
    result.reserve(text.size() + 1 + label.size());
    result.append(text).append(1, ' ').append(label);
    return result;
}

// "<a> <first label> <b> <second label>", every number in plain decimal.
template <typename T>
std::string TwoParts(T a, MeasurementUnit first, T b, MeasurementUnit second)
{
    return std::to_string(a) + ' ' + Label(first) + ' ' + std::to_string(b) + ' ' + Label(second);
}

} // namespace

std::shared_ptr<SensorLimits> BuildSensorLimits(const obd::SensorDataModel& data)
{
    if (!data.numeric)
        return nullptr;
    return std::make_shared<SensorLimits>(data.numeric->min, data.numeric->max);
}

std::shared_ptr<SensorValueModel> BuildSensorValue(const obd::SensorDataModel& data)
{
    if (!data.value)
        return nullptr;
    // The model gets the current value twice, raw and formatted; minimum, maximum and average are
    // passed on as formatted texts only.
    const obd::SensorValueDataModel& value = *data.value;
    return std::make_shared<SensorValueModel>(value.value, FormatValueText(data.uid, value.value, data.unit),
                                              FormatValueText(data.uid, value.minimum, data.unit),
                                              FormatValueText(data.uid, value.maximum, data.unit),
                                              FormatValueText(data.uid, value.average, data.unit));
}

std::string FormatValueText(int uid, const std::string& text, MeasurementUnit unit)
{
    if (text.empty())
        return text;
    switch (obd::Uid2Pid(uid)) {
    case obd::ParameterIdentifier::PID_ENGINE_RUNTIME_MIL:
    case obd::ParameterIdentifier::PID_ENGINE_RUNTIME_DTC:
        // Minutes.
        if (const auto minutes = ReadInteger<int32_t>(text))
            return TwoParts(*minutes / 60, UNIT_HOURS, *minutes % 60, UNIT_MINUTE);
        break;
    // Minutes are not carried into hours: 3725 s gives 3725 / 60 = 62 and 3725 % 60 = 5.
    case obd::ParameterIdentifier::PID_ENGINE_RUNTIME:
        // Seconds.
        if (const auto seconds = ReadInteger<int32_t>(text))
            return TwoParts(*seconds / 60, UNIT_MINUTE, *seconds % 60, UNIT_SECOND);
        break;
    // 3725 s gives 3725 / 3600 = 1 hour and (3725 / 60) % 60 = 2 minutes; the last 5 s are
    // dropped.
    case obd::ParameterIdentifier::PID_ENGINE_RUNTIME2:
        // Seconds, up to 64 bits.
        if (const auto seconds = ReadInteger<int64_t>(text))
            return TwoParts(*seconds / 3600, UNIT_HOURS, (*seconds / 60) % 60, UNIT_MINUTE);
        break;
    default:
        break;
    }
    return WithUnit(text, unit);
}

} // namespace tvn
