#include "obd/framework/cdatetime.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace obd {

namespace {

CDateTime fromTimeT(std::time_t value)
{
    std::tm local{};
    if (!localtime_r(&value, &local))
        return CDateTime(1970, 1, 1, 0, 0, 0);
    return CDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

// Negative seconds lie before the domain; they are taken as the epoch itself.
CDateTime::CDateTime(int seconds)
    : CDateTime(fromTimeT(static_cast<std::time_t>(seconds < 0 ? 0 : seconds)))
{
}

CDateTime::CDateTime(int year, int month, int day, int hour, int minute, int second)
    : m_year(year)
    , m_month(month)
    , m_day(day)
    , m_hour(hour)
    , m_minute(minute)
    , m_second(second)
{
}

CDateTime CDateTime::currentDateTime()
{
    return fromTimeT(std::time(nullptr));
}

unsigned CDateTime::toSeconds() const
{
    std::tm fields{};
    fields.tm_year = m_year - 1900;
    fields.tm_mon = m_month - 1;
    fields.tm_mday = m_day;
    fields.tm_hour = m_hour;
    fields.tm_min = m_minute;
    fields.tm_sec = m_second;
    // Let the C library decide whether daylight saving applies, so a value
    // made from seconds converts back to the same seconds all year round.
    fields.tm_isdst = -1;
    const std::time_t result = std::mktime(&fields);
    if (result < 0)
        return 0;
    return static_cast<unsigned>(result);
}

std::string CDateTime::toString() const
{
    std::ostringstream out;
    out.fill('0');
    out << m_year << '-' << std::setw(2) << m_month << '-' << std::setw(2) << m_day << ' ' << std::setw(2) << m_hour
        << ':' << std::setw(2) << m_minute << ':' << std::setw(2) << m_second;
    return out.str();
}

} // namespace obd
