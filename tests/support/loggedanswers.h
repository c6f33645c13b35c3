// The simulated car's answers read back from the engine's logs
// (elmsim::Engine::commandLog, answerLog), so that a test or a benchmark can
// tell a value read from another request's: the n-th request for a PID the
// adapter took is answered by the n-th logged answer to that PID, and a value
// read is right when it is the answer to the last request for its PID the
// adapter had taken by the time the value came back (the host reads one
// request at a time).
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"

namespace obd::test {

// A request for one PID of service 01: "010C", or "010C1" with the count of
// answers.
inline bool RequestsPid(const std::string& command, uint8_t pid)
{
    static const char* digits = "0123456789ABCDEF";
    return (command.size() == 4 || (command.size() == 5 && std::isdigit(static_cast<unsigned char>(command[4])))) &&
           command.compare(0, 2, "01") == 0 && command[2] == digits[pid >> 4] && command[3] == digits[pid & 0x0F];
}

// How many requests for the PID the log holds.
inline std::size_t RequestsTaken(const std::vector<std::string>& commands, uint8_t pid)
{
    return static_cast<std::size_t>(std::count_if(
        commands.begin(), commands.end(), [&](const std::string& command) { return RequestsPid(command, pid); }));
}

// The value the ECM's (7E8) line of an answer to a PID read stands for, in
// SAE J1979's units (engine speed, vehicle speed, the temperatures of
// service 01); none when the answer holds no such line. The host has set
// headers on and spaces off or on: "7E804410C0BB8000000", "7E8 04 41 0C 0B B8".
inline std::optional<double> EcmValue(const std::string& answer, uint8_t pid)
{
    std::size_t start = 0;
    while (start < answer.size()) {
        const std::size_t end = std::min(answer.find_first_of("\r\n", start), answer.size());
        std::string line;
        for (std::size_t i = start; i < end; ++i) {
            if (answer[i] != ' ')
                line += static_cast<char>(std::toupper(static_cast<unsigned char>(answer[i])));
        }
        start = end + 1;
        if (line.compare(0, 3, "7E8") != 0)
            continue;
        // The header, then the frame's length, 41, the PID, its data.
        std::vector<int> bytes;
        for (std::size_t i = 3; i + 1 < line.size(); i += 2) {
            const auto digit = [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                   : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
            };
            const int high = digit(line[i]);
            const int low = digit(line[i + 1]);
            bytes.push_back(high < 0 || low < 0 ? -1 : high * 16 + low);
        }
        if (bytes.size() < 4 || bytes[1] != 0x41 || bytes[2] != pid || std::count(bytes.begin(), bytes.end(), -1) > 0)
            continue;
        const int a = bytes[3];
        switch (pid) {
        case 0x0C: // engine speed, rpm
            return bytes.size() >= 5 ? std::optional<double>((a * 256 + bytes[4]) / 4.0) : std::nullopt;
        case 0x0D: // vehicle speed, km/h
            return a;
        case 0x05: // coolant temperature, °C
        case 0x0F: // intake air temperature, °C
        case 0x46: // ambient air temperature, °C
            return a - 40;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Every logged answer to the PID, in order, as EcmValue reads it.
inline std::vector<std::optional<double>> EcmValues(const std::vector<elmsim::AnsweredRequest>& log, uint8_t pid)
{
    std::vector<std::optional<double>> values;
    for (const elmsim::AnsweredRequest& answered : log) {
        if (RequestsPid(answered.command, pid))
            values.push_back(EcmValue(answered.answer, pid));
    }
    return values;
}

// Whether a value read (or shown, rounded for display) is the answer to the
// `taken`-th request for its PID, among that PID's logged answers.
inline bool IsOwnAnswer(double value, const std::vector<std::optional<double>>& answers, std::size_t taken)
{
    if (taken == 0 || taken > answers.size() || !answers[taken - 1])
        return false;
    return std::abs(value - *answers[taken - 1]) <= 0.5;
}

} // namespace obd::test
