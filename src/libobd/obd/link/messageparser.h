#pragma once

// Turns the adapter's answer to a byte request into one payload per answering
// control unit, keyed by the ECU id (the CAN identifier on CAN, the source
// address of the header on KWP2000, ISO 9141-2 and J1850).
//
// Frame boundaries: the driver hands over the answer with its spaces removed
// but each frame on a line of its own ('\n' or '\r' between frames, headers
// on). When the text holds such a separator, every non-empty line is exactly
// one frame, read by its framing's rules but never beyond the line:
//   CAN:        the identifier, then the ISO-TP control byte and the data;
//               whatever follows the frame's data on the line (padding such
//               as 0xCC) is ignored;
//   ISO 9141-2, J1850: the three header bytes, then the rest of the line is
//               the frame's data, its check byte included;
//   KWP2000:    format, target and source bytes, the data length from the
//               format byte; the check byte is dropped.
// Lines that are no frame at all (the adapter's status lines such as
// "SEARCHING...", "BUS INIT: ...OK" or its banner after a restart) are
// dropped first: read as frames they would make ECUs that do not exist.
// A line that its framing rejects is logged and skipped; the other lines
// still count, so a data byte that looks like a header or like padding can
// neither cut a frame nor lose the frames of later ECUs.
// Text without any separator is read as frames running together: each
// frame's end is then inferred from the framing itself (a CAN single frame's
// padding, the KWP length, the next ISO/J1850 header), and the first frame
// that cannot be read ends the parse.

#include <cstddef>
#include <map>
#include <memory>

#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

class CanResponse;

class MessageParser {
public:
    // Fills `responses` (ECU id -> payload starting with the response's
    // service byte) and returns true when at least one payload was produced.
    // No answer makes it throw; should anything else (memory) throw, the raw
    // answer is logged and the exception passed on.
    static bool parseResponseMessage(TransportProtocol protocol, const ByteVector& text,
                                     std::map<unsigned, ByteVector>& responses);

private:
    using CanResponses = std::map<unsigned, std::shared_ptr<CanResponse>>;
    using Payloads = std::map<unsigned, ByteVector>;

    // Buffers reused from frame to frame within one parse.
    struct Scratch {
        ByteVector hex;
        ByteVector bytes;
    };

    static bool parseCanMessages(TransportProtocol protocol, const ByteVector& text, CanResponses& responses);
    static bool parseKwpMessages(const ByteVector& text, Payloads& payloads);
    static bool parseIsoJ1850Messages(const ByteVector& text, Payloads& payloads);
    // Reads the CAN identifier at `position` (not beyond `end`) and moves past it.
    static bool extractEcuId(TransportProtocol protocol, const ByteVector& text, std::size_t& position, std::size_t end,
                             unsigned& id, Scratch& scratch);
    // Hands the frame at `position` (not beyond `end`) to the response and
    // moves past the bytes the frame occupies.
    static bool extractPayload(const ByteVector& text, std::size_t& position, std::size_t end, CanResponse& response,
                               Scratch& scratch);
};

} // namespace obd
