/*
 * Turns the adapter's protocol numbers into checked enum values, display texts and framing
 * families. A raw number passes the range check in GetDataLinkProtocol first; the resulting value
 * then selects a text row or a transport family. Nothing is stored between calls.
 */
#include "obd/link/datalinkprotocol.h"

#include "common/tracelogger.h"

namespace obd {

namespace {

struct ProtocolText {
    int value;
    const char* text;
};

constexpr ProtocolText PROTOCOL_TEXTS[] = {
    {0, "Automatic"},
    {1, "SAE J1850 PWM"},
    {2, "SAE J1850 VPW"},
    {3, "ISO 9141-2"},
    {4, "ISO 14230-4 KWP (5 baud init)"},
    {5, "ISO 14230-4 KWP (fast init)"},
    {6, "ISO 15765-4 CAN (11bit, 500kb)"},
    {7, "ISO 15765-4 CAN (29bit, 500kb)"},
    {8, "ISO 15765-4 CAN (11bit, 250kb)"},
    {9, "ISO 15765-4 CAN (29bit, 250kb)"},
};

} // namespace

bool IsValidDataLinkProtocol(int value)
{
    return value >= 0 && value <= 9;
}

DataLinkProtocol GetDataLinkProtocol(int value)
{
    if (IsValidDataLinkProtocol(value))
        return static_cast<DataLinkProtocol>(value);
    LOG_ERROR << "Invalid protocol value: " << value;
    return DLP_AUTOMATIC;
}

std::string GetDataLinkProtocolDescription(DataLinkProtocol protocol)
{
    for (const ProtocolText& row : PROTOCOL_TEXTS) {
        if (row.value == static_cast<int>(protocol))
            return row.text;
    }
    // Reached only by a value cast from outside 0 to 9.
    return {};
}

TransportProtocol GetTransportProtocol(DataLinkProtocol protocol)
{
    switch (static_cast<int>(protocol)) {
    case 1:
    case 2:
        return TP_J1850;
    case 3:
        return TP_ISO_9141;
    case 4:
    case 5:
        return TP_KWP2000;
    case 7:
    case 9:
        return TP_CAN_29BIT;
    // 6 and 8 land here, and so does 0: while the protocol is still automatic, it counts as 11-bit
    // CAN.
    default:
        return TP_CAN_11BIT;
    }
}

} // namespace obd
