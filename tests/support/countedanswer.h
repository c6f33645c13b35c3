// The answer a test adapter gives to 010C or 010D: its value byte is a count
// of that PID's requests, so a test knows which request a value answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace obd::test {

inline std::string countedAnswer(uint8_t pid, int count)
{
    char text[40];
    if (pid == 0x0C)
        std::snprintf(text, sizeof(text), "7E8 04 41 0C %02X 00\r\r>", count);
    else
        std::snprintf(text, sizeof(text), "7E8 03 41 0D %02X\r\r>", count);
    return text;
}

} // namespace obd::test
