#include "obd/link/answermatch.h"

#include <algorithm>
#include <cstddef>

#include "obd/link/adaptertext.h"

namespace obd {

namespace {

// Enough data bytes of a frame to tell its service, PID and frame number.
constexpr std::size_t LEADING_BYTES = 3;

// The hex digits of a line without its spaces; false when anything else is in it.
bool hexDigits(ByteVector::const_iterator begin, ByteVector::const_iterator end, std::vector<int>& digits)
{
    digits.clear();
    for (auto it = begin; it != end; ++it) {
        if (*it == ' ')
            continue;
        const int digit = HexDigitValue(*it);
        if (digit < 0)
            return false;
        digits.push_back(digit);
    }
    return true;
}

// Bytes from pairs of digits from `first` on, at most `count`.
ByteVector bytesFrom(const std::vector<int>& digits, std::size_t first, std::size_t count)
{
    ByteVector bytes;
    for (std::size_t i = first; i + 1 < digits.size() && bytes.size() < count; i += 2)
        bytes.push_back(static_cast<unsigned char>(digits[i] * 16 + digits[i + 1]));
    return bytes;
}

// The leading data bytes of the frame a line begins with: after the CAN
// identifier and the ISO-TP control byte of a single or first frame, or after
// the three header bytes of the older buses. Empty when the line holds no
// such frame (a status line, a consecutive frame).
ByteVector leadingData(TransportProtocol protocol, const std::vector<int>& digits)
{
    if (IsCanTransport(protocol)) {
        const std::size_t idDigits = protocol == TP_CAN_11BIT ? 3 : 8;
        const ByteVector control = bytesFrom(digits, idDigits, 2);
        if (control.empty())
            return {};
        switch (control[0] >> 4) {
        case 0x0: {
            const std::size_t length = control[0] & 0x0F;
            return bytesFrom(digits, idDigits + 2, std::min(length, LEADING_BYTES));
        }
        case 0x1:
            return bytesFrom(digits, idDigits + 4, LEADING_BYTES);
        default:
            return {};
        }
    }
    return bytesFrom(digits, 6, LEADING_BYTES);
}

// The leading data of a line in each form the adapter may print it: with
// the protocol's headers, or, while they are to be off (the set-up, the
// protocol maybe not known yet), without them and with any bus's (an
// adapter that prints them all the same).
std::vector<ByteVector> dataForms(TransportProtocol protocol, const std::vector<int>& digits, bool headers)
{
    if (headers)
        return {leadingData(protocol, digits)};
    return {bytesFrom(digits, 0, LEADING_BYTES), leadingData(TP_CAN_11BIT, digits), leadingData(TP_CAN_29BIT, digits),
            leadingData(TP_ISO_9141, digits)};
}

bool isObdResponse(const ByteVector& data)
{
    if (data.empty())
        return false;
    if (data[0] == 0x7F)
        return data.size() >= 2 && data[1] >= 0x01 && data[1] <= 0x0A;
    return data[0] >= 0x41 && data[0] <= 0x4A;
}

bool answers(const ByteVector& data, const ByteVector& request)
{
    if (data.size() >= 2 && data[0] == 0x7F)
        return data[1] == request[0];
    if (data.empty() || data[0] != static_cast<unsigned char>(request[0] + 0x40))
        return false;
    const bool pidKnown = request.size() >= 2 && data.size() >= 2;
    switch (request[0]) {
    case 0x01:
        // A request may ask for several PIDs; the answer names those it gives.
        return !pidKnown || std::find(request.begin() + 1, request.end(), data[1]) != request.end();
    case 0x02:
        if (pidKnown && data[1] != request[1])
            return false;
        return request.size() < 3 || data.size() < 3 || data[2] == request[2];
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x09:
        return !pidKnown || data[1] == request[1];
    default:
        return true;
    }
}

// Whether every line of an answer is a frame answering an OBD service.
bool onlyResponses(TransportProtocol protocol, const ByteVector& answer, bool headers)
{
    std::vector<int> digits;
    bool any = false;
    auto line = answer.begin();
    while (line != answer.end()) {
        const auto end = std::find(line, answer.end(), static_cast<unsigned char>('\n'));
        if (!hexDigits(line, end, digits))
            return false;
        const std::vector<ByteVector> forms = dataForms(protocol, digits, headers);
        if (std::none_of(forms.begin(), forms.end(), isObdResponse))
            return false;
        any = true;
        line = end == answer.end() ? end : end + 1;
    }
    return any;
}

} // namespace

ElmTransport::Match MatchAnswer(TransportProtocol protocol, const ByteVector& answer, const ByteVector& command,
                                bool headers)
{
    using Match = ElmTransport::Match;
    if (IsAtCommand(command))
        return onlyResponses(protocol, answer, headers) ? Match::Other : Match::Unsure;
    std::vector<int> digits;
    if (!hexDigits(command.begin(), command.end(), digits) || digits.size() < 2 || digits.size() % 2 != 0)
        return Match::Unsure;
    const ByteVector request = bytesFrom(digits, 0, digits.size() / 2);
    // The adapter's own "OK" answers an AT command, never a request.
    if (SqueezedUpper(answer) == "OK")
        return Match::Other;

    bool other = false;
    auto line = answer.begin();
    while (line != answer.end()) {
        const auto end = std::find(line, answer.end(), static_cast<unsigned char>('\n'));
        if (hexDigits(line, end, digits)) {
            for (const ByteVector& data : dataForms(protocol, digits, headers)) {
                if (answers(data, request))
                    return Match::Answers;
                other = other || isObdResponse(data);
            }
        }
        line = end == answer.end() ? end : end + 1;
    }
    return other ? Match::Other : Match::Unsure;
}

} // namespace obd
