#include "transport/posix/systemerrortext.h"

#include <cstring>

namespace torvane {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The GNU strerror_r hands back a pointer (to buf or to a static text), the
// XSI one fills buf and returns 0: both are taken.
[[maybe_unused]] const char* messageOf(char* result, char*)
{
    return result;
}

[[maybe_unused]] const char* messageOf(int result, char* buffer)
{
    return result == 0 ? buffer : "";
}

} // namespace

std::string systemErrorText(int code)
{
    char buffer[256] = {};
    std::string message = messageOf(strerror_r(code, buffer, sizeof buffer), buffer);
    std::size_t end = message.size();
    while (end > 0 && isBlank(message[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(message[begin]))
        ++begin;
    message = message.substr(begin, end - begin);
    const std::string number = "(" + std::to_string(code) + ")";
    return message.empty() ? number : message + " " + number;
}

} // namespace torvane
