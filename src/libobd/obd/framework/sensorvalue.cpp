/*
 * The base keeps the uid and the textual subclass its text; both are set at construction and
 * handed out by value.
 */
#include "obd/framework/sensorvalue.h"

namespace obd {

SensorValue::SensorValue(int uid)
    : m_uid(uid)
{
}

SensorValue::~SensorValue() = default;

int SensorValue::uid() const
{
    return m_uid;
}

TextualSensorValue::TextualSensorValue(int uid, const std::string& text)
    : SensorValue(uid)
    , m_text(text)
{
}

TextualSensorValue::~TextualSensorValue() = default;

std::string TextualSensorValue::textualValue() const
{
    return m_text;
}

} // namespace obd
