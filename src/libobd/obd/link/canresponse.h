#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "obd/link/byteconversion.h"

namespace obd {

// Collects the ISO 15765-2 frames one control unit sent in one adapter answer
// and gives the message back once every declared byte has arrived. The
// adapter does the flow control itself, so only single, first and
// consecutive frames occur.
//
// A message is complete only when each expected consecutive frame has been
// placed exactly once: a repeated frame is ignored (never counted twice), a
// new single or first frame starts the message afresh, and a rejected frame
// leaves the object as it was.
class CanResponse {
public:
    CanResponse() = default;

    // `bytes` begin at the frame's protocol control byte and may run on into
    // the following frames. Returns how many bytes the frame occupies, or -1
    // when the frame is rejected (the reason is logged).
    int parse(const ByteVector& bytes);

    // The message when it is complete, else an empty vector.
    ByteVector payload() const;

private:
    int parseSingleFrame(const ByteVector& bytes);
    int parseFirstFrame(const ByteVector& bytes);
    int parseConsecutiveFrame(const ByteVector& bytes);

    uint16_t m_length = 0;     // declared by the single or first frame
    uint16_t m_received = 0;   // data bytes placed so far
    ByteVector m_data;         // a first frame sizes it to m_length
    std::vector<bool> m_slots; // one flag per consecutive frame expected after the first frame
    // The slot after the consecutive frame placed last. A sequence number is
    // read as the slot nearest to it, so the numbers may wrap after 0xF and
    // frames may swap places locally; a repeat is recognised while it comes
    // within 8 frames of its first delivery (later, 4 bits cannot tell it
    // from a frame 16 slots on).
    std::size_t m_nextSlot = 0;
    bool m_segmented = false; // the message in hand began with a first frame
};

} // namespace obd
