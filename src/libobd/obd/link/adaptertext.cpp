/*
 * Normalises and searches the text that an adapter sends. Comparisons run on a squeezed form, in
 * capitals and without white space, so spacing and case do not matter. EchoNames builds on
 * EchoLine, which finds the first line with text, while Cleaned keeps the case and spaces of what
 * it passes on.
 */
#include "obd/link/adaptertext.h"

#include <algorithm>
#include <cctype>

namespace obd {

std::string SqueezedUpper(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The character functions need a value in the unsigned char range; a negative char would
        // be undefined behaviour.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte) == 0)
            out.push_back(static_cast<char>(std::toupper(byte)));
    }
    return out;
}

std::string SqueezedUpper(const ByteVector& bytes)
{
    return SqueezedUpper(std::string(bytes.begin(), bytes.end()));
}

bool IsAtCommand(const ByteVector& line)
{
    return line.size() >= 2 && std::toupper(line[0]) == 'A' && std::toupper(line[1]) == 'T';
}

std::string EchoLine(const ByteVector& message)
{
    const auto isEnd = [](unsigned char c) { return c == '\r' || c == '\n'; };
    auto begin = message.begin();
    while (begin != message.end()) {
        const auto end = std::find_if(begin, message.end(), isEnd);
        std::string line = SqueezedUpper(std::string(begin, end));
        // A line of nothing but the prompt or NULs holds no text either.
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '>' || c == '\0'; }), line.end());
        if (!line.empty())
            return line;
        // Steps over one line end only. For "\r\nat z\r" the first two passes give empty lines and
        // the third returns "ATZ".
        begin = end == message.end() ? end : end + 1;
    }
    return {};
}

bool EchoNames(const ByteVector& message, const ByteVector& command)
{
    const std::string echo = EchoLine(message);
    // An empty echo names nothing, not even an empty command.
    return !echo.empty() && echo == SqueezedUpper(command);
}

ByteVector Cleaned(const ByteVector& message, bool keepLineBreaks)
{
    ByteVector clean;
    clean.reserve(message.size());
    bool pendingBreak = false;
    for (unsigned char c : message) {
        if (c == 0x00 || c == '>' || c == '?')
            continue;
        if (c == '\r' || c == '\n') {
            // The break is only noted here and written before the next kept byte, so leading and
            // trailing line ends leave no trace: "\rA\r\r\nB\r>" becomes "A\nB".
            pendingBreak = keepLineBreaks && !clean.empty();
            continue;
        }
        if (pendingBreak)
            clean.push_back('\n');
        pendingBreak = false;
        clean.push_back(c);
    }
    return clean;
}

bool IsBare(const ByteVector& message)
{
    // An empty message counts as bare too.
    return std::all_of(message.begin(), message.end(),
                       [](unsigned char c) { return c == 0x00 || c == '\r' || c == '\n' || c == '>'; });
}

bool HoldsWord(const ByteVector& message, const char* word)
{
    return SqueezedUpper(BytesToText(message)).find(word) != std::string::npos;
}

const AdapterFamily* FamilyNamedIn(const std::string& upperText)
{
    // The first matching row wins if a text names several families. The result points into the
    // constant table, so nobody frees it.
    for (const AdapterFamily& family : ADAPTER_FAMILIES) {
        if (upperText.find(family.word) != std::string::npos)
            return &family;
    }
    return nullptr;
}

} // namespace obd
