/*
 * Converts between raw bytes, hex text, printable text and numbers, and works out a model year
 * from a VIN. Hex input goes pair by pair through readPair, which takes digit values from
 * HexDigitValue; hex output is looked up in a digit table. No state is kept between calls.
 * Malformed hex still gives a value, whereas a vector too short for a number throws.
 */
#include "obd/link/byteconversion.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace obd {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

// Reads a two-character pair the way a text stream reads a hex number:
// leading white space skipped, stop at the first non-digit, nothing read is 0.
unsigned char readPair(unsigned char first, unsigned char second)
{
    const unsigned char pair[2] = {first, second};
    std::size_t i = 0;
    while (i < 2 && std::isspace(pair[i]))
        ++i;
    unsigned value = 0;
    for (; i < 2; ++i) {
        const int digit = HexDigitValue(pair[i]);
        // A bad character ends the pair but keeps what was read: "A " and " A" both give 10, "G1"
        // gives 0.
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void BytesToHex(const ByteVector& bytes, ByteVector& hex)
{
    hex.clear();
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex.push_back(static_cast<unsigned char>(HEX_DIGITS[b >> 4]));
        hex.push_back(static_cast<unsigned char>(HEX_DIGITS[b & 0x0F]));
    }
}

void HexToBytes(const ByteVector& hex, ByteVector& bytes)
{
    // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty input from
    // wrapping round.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(readPair(hex[i], hex[i + 1]));
}

std::string BytesToText(const ByteVector& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char b : bytes)
        text.push_back((b < 32 || b > 126) ? '?' : static_cast<char>(b));
    return text;
}

uint16_t BytesToUint16(const ByteVector& bytes)
{
    if (bytes.size() < 2)
        throw std::out_of_range("invalid vector subscript");
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t BytesToUint32(const ByteVector& bytes)
{
    if (bytes.size() < 4)
        throw std::out_of_range("invalid vector subscript");
    // Each byte is widened first: as a promoted int, a top byte of 0x80 or more shifted by 24
    // would overflow into the sign.
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

int GetVehicleModelYear(const std::string& vin)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return GetVehicleModelYear(vin, local.tm_year + 1900);
}

int GetVehicleModelYear(const std::string& vin, int currentYear)
{
    if (vin.size() != 17)
        return 0;
    static const char CODES[] = "ABCDEFGHJKLMNPRSTVWXY123456789";
    const char code = vin[9];
    const char* found = std::strchr(CODES, code);
    // strchr also finds the terminating zero, so a zero byte in the VIN is refused by itself;
    // otherwise it would count as index 30.
    if (code == '\0' || !found)
        return 0;
    const int index = static_cast<int>(found - CODES);
    if (vin[0] >= '1' && vin[0] <= '5') {
        const bool firstCycle = std::isdigit(static_cast<unsigned char>(vin[6])) != 0;
        return (firstCycle ? 1980 : 2010) + index;
    }
    const int later = 2010 + index;
    // With 2024 as the current year, T (index 16) gives 2026, which is beyond 2025, so the result
    // is 1996.
    return later <= currentYear + 1 ? later : 1980 + index;
}

std::string NumberToString(int value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic()); // a program-wide locale must not group digits
    text << value;
    return text.str();
}

} // namespace obd
