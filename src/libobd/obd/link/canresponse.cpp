#include "obd/link/canresponse.h"

#include <algorithm>

#include "common/tracelogger.h"

namespace obd {

namespace {

constexpr std::size_t FRAME_SIZE = 8;       // protocol control byte and 7 data bytes
constexpr std::size_t FIRST_FRAME_DATA = 6; // data bytes a first frame carries
constexpr std::size_t CONSECUTIVE_DATA = 7; // data bytes a consecutive frame carries
constexpr std::size_t SEQUENCE_NUMBERS = 16;

bool isPadding(unsigned char b)
{
    return b == 0x00 || b == 0x55 || b == 0xAA || b == 0xFF;
}

int occupied(std::size_t size)
{
    return static_cast<int>(std::min(size, FRAME_SIZE));
}

} // namespace

int CanResponse::parse(const ByteVector& bytes)
{
    if (bytes.empty() || bytes[0] >= 0x30)
        return -1;
    switch (bytes[0] >> 4) {
    case 0:
        return parseSingleFrame(bytes);
    case 1:
        return parseFirstFrame(bytes);
    default:
        return parseConsecutiveFrame(bytes);
    }
}

ByteVector CanResponse::payload() const
{
    if (m_received != m_length)
        return {};
    return m_data;
}

int CanResponse::parseSingleFrame(const ByteVector& bytes)
{
    const std::size_t length = bytes[0] & 0x0F;
    const std::size_t after = bytes.size() - 1;
    if (after < length) {
        LOG_ERROR << "Not enough data: " << after << " vs " << length;
        return -1;
    }
    // A single frame replaces whatever message was in hand.
    m_length = static_cast<uint16_t>(length);
    m_data.assign(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    m_received = m_length;
    m_slots.clear();
    m_nextSlot = 0;
    m_segmented = false;

    // Padding runs to the end of the 8-byte frame at most; any other byte
    // value ends the frame (the next frame's header follows).
    std::size_t position = length + 1;
    while (position < FRAME_SIZE && position < bytes.size() && isPadding(bytes[position]))
        ++position;
    return static_cast<int>(position);
}

int CanResponse::parseFirstFrame(const ByteVector& bytes)
{
    if (bytes.size() < FRAME_SIZE) {
        LOG_ERROR << "Not enough data: " << bytes.size() << " vs " << FRAME_SIZE;
        return -1;
    }
    const std::size_t length = (static_cast<std::size_t>(bytes[0] & 0x0F) << 8) | bytes[1];
    if (length <= 5) {
        LOG_ERROR << "Invalid frame length: " << length << " vs " << FIRST_FRAME_DATA;
        return -1;
    }
    // A first frame always starts the message afresh: flags of an earlier
    // attempt must not make later frames look like repeats.
    const std::size_t frames = (length - FIRST_FRAME_DATA + CONSECUTIVE_DATA - 1) / CONSECUTIVE_DATA;
    m_length = static_cast<uint16_t>(length);
    m_slots.assign(frames, false);
    m_data.assign(length, 0);
    std::copy(bytes.begin() + 2, bytes.begin() + 2 + FIRST_FRAME_DATA, m_data.begin());
    m_received = static_cast<uint16_t>(FIRST_FRAME_DATA);
    m_nextSlot = 0;
    m_segmented = true;
    return static_cast<int>(FRAME_SIZE);
}

int CanResponse::parseConsecutiveFrame(const ByteVector& bytes)
{
    if (!m_segmented) {
        LOG_ERROR << "CF received before FF";
        return -1;
    }
    // The k-th consecutive frame (k from 0) carries the sequence number
    // (k + 1) mod 16, so its slot is congruent to SN - 1 modulo 16. Of those
    // slots the one nearest to the expected one is taken (ties go to the
    // earlier); when that lies beyond the message the one a cycle before is.
    const std::size_t sequence = bytes[0] & 0x0F;
    const std::size_t base = (sequence + SEQUENCE_NUMBERS - 1) % SEQUENCE_NUMBERS;
    std::size_t slot = base;
    if (m_nextSlot > base)
        slot = base + SEQUENCE_NUMBERS * ((m_nextSlot - base + 7) / SEQUENCE_NUMBERS);
    if (slot >= m_slots.size() && slot >= SEQUENCE_NUMBERS)
        slot -= SEQUENCE_NUMBERS;

    const std::size_t offset = FIRST_FRAME_DATA + CONSECUTIVE_DATA * slot;
    if (offset > m_data.size()) {
        LOG_ERROR << "Too much data incoming (" << offset << ") vs length info (" << m_data.size() << ")";
        return -1;
    }
    if (slot >= m_slots.size()) // ends exactly where the message ends: nothing to place
        return occupied(bytes.size());
    if (m_slots[slot]) // a repeat of a frame already placed
        return occupied(bytes.size());

    const std::size_t count = std::min(CONSECUTIVE_DATA, m_data.size() - offset);
    const std::size_t after = bytes.size() - 1;
    if (after < count) {
        LOG_ERROR << "Not enough data: " << after << " vs " << count;
        return -1;
    }
    std::copy(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(count),
              m_data.begin() + static_cast<std::ptrdiff_t>(offset));
    m_slots[slot] = true;
    m_received = static_cast<uint16_t>(m_received + count);
    m_nextSlot = slot + 1;
    return occupied(bytes.size());
}

} // namespace obd
