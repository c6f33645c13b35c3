#include "obd/powertrain/dtctostring.h"

namespace obd {

std::string DtcToString(std::vector<uint8_t> const& bytes)
{
    static const char* const PREFIXES[16] = {"P0", "P1", "P2", "P3", "C0", "C1", "C2", "C3",
                                             "B0", "B1", "B2", "B3", "U0", "U1", "U2", "U3"};
    static const char HEX_DIGITS[] = "0123456789ABCDEF";

    const uint8_t a = bytes.at(0);
    const uint8_t b = bytes.at(1);
    // Only the all-zero pair means "no code": 10 00 is P1000 and F0 00 is U3000.
    if (a == 0 && b == 0) {
        return {};
    }
    std::string text = PREFIXES[a >> 4];
    text += HEX_DIGITS[a & 0x0F];
    text += HEX_DIGITS[b >> 4];
    text += HEX_DIGITS[b & 0x0F];
    return text;
}

} // namespace obd
