#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// Calendar date and time in local time, to the second.
class OBD_EXPORT CDateTime {
public:
    explicit CDateTime(int seconds);
    CDateTime(int year, int month, int day, int hour, int minute, int second);

    static CDateTime currentDateTime();

    unsigned year() const { return static_cast<unsigned>(m_year); }
    unsigned month() const { return static_cast<unsigned>(m_month); }
    unsigned day() const { return static_cast<unsigned>(m_day); }
    unsigned hour() const { return static_cast<unsigned>(m_hour); }
    unsigned minute() const { return static_cast<unsigned>(m_minute); }
    unsigned second() const { return static_cast<unsigned>(m_second); }

    // Seconds since 1970-01-01 00:00:00 UTC of the local fields; 0 when they
    // cannot be converted.
    unsigned toSeconds() const;
    // "YYYY-MM-DD HH:MM:SS" (the year unpadded).
    std::string toString() const;

private:
    int m_year = 1970;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
};

} // namespace obd
