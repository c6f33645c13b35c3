#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// Base of every sensor value: the sensor uid and the value as display text.
class OBD_EXPORT SensorValue {
public:
    explicit SensorValue(int uid);
    virtual ~SensorValue();
    virtual std::string textualValue() const = 0;
    int uid() const;

private:
    int m_uid;
};

// A value shown as text (status and enumeration parameters).
class TextualSensorValue : public SensorValue {
public:
    TextualSensorValue(int uid, const std::string& text);
    ~TextualSensorValue() override;
    std::string textualValue() const override;

private:
    std::string m_text;
};

} // namespace obd
