// Feeds arbitrary adapter answers to the reply parser and to the check that
// tells which request an answer answers.
// Input: the first byte chooses the framing (low 3 bits: 0 ISO 9141, 1 KWP2000,
// 2 J1850, 3 CAN 11-bit, 4 CAN 29-bit, 5 to 7 unknown) and, with bit 3 set,
// removes every line break so that the frames run together; the rest is the
// answer text. So the seeds are plain text: "3" + lines of a CAN answer,
// ";" (0x3B) + the same frames run together.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "obd/link/answermatch.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/messageparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int protocol = data[0] & 0x07;
    obd::ByteVector text(data + 1, data + size);
    if (data[0] & 0x08)
        text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return c == '\n' || c == '\r'; }),
                   text.end());

    std::map<unsigned, obd::ByteVector> responses;
    const bool found =
        obd::MessageParser::parseResponseMessage(static_cast<obd::TransportProtocol>(protocol), text, responses);

    // True exactly when a payload was produced; never for an unknown framing;
    // on CAN only complete, non-empty messages.
    if (found == responses.empty())
        __builtin_trap();
    if (protocol > obd::TP_CAN_29BIT && found)
        __builtin_trap();
    if (obd::IsCanTransport(static_cast<obd::TransportProtocol>(protocol)))
        for (const auto& [id, payload] : responses)
            if (payload.empty() || (protocol == obd::TP_CAN_11BIT && id > 0xFFF) || id > 0x1FFFFFFF)
                __builtin_trap();

    // Any answer is told against a request; a command that is no request
    // is never said to be answered by it (OBD responses alone answer another
    // command).
    const auto framing = static_cast<obd::TransportProtocol>(protocol);
    for (const char* request : {"0100", "020200", "0902", "010C0D"})
        obd::MatchAnswer(framing, text, obd::ByteVector(request, request + std::char_traits<char>::length(request)));
    const char* text2 = "ATRV";
    if (obd::MatchAnswer(framing, text, obd::ByteVector(text2, text2 + 4)) == obd::ElmTransport::Match::Answers)
        __builtin_trap();
    return 0;
}
