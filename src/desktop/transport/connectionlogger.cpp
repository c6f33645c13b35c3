/*
 * Turns each adapter report into one stamped line and publishes it in a ring of slots with two
 * ways to read it back. Both report handlers filter the bytes and pass the text to addLine, which
 * formats outside the mutex and holds it only to fill a slot. Ordinary callers use lines, which
 * takes the same mutex; the signal-safe path goes through copySlot, which checks the sequence
 * counter before and after copying and rejects a slot that changed.
 */
#include "transport/connectionlogger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace torvane {

namespace {

const char* const MARK_SENT = " OUT >> ";
const char* const MARK_RECEIVED = " IN << ";

std::time_t systemClock()
{
    return std::time(nullptr);
}

} // namespace

ConnectionLogger::ConnectionLogger(Clock clock)
    : m_clock(clock ? clock : &systemClock)
{
}

void ConnectionLogger::onDataSent(const std::vector<uint8_t>& data)
{
    std::string line(MARK_SENT);
    line.reserve(line.size() + data.size());
    for (uint8_t byte : data) {
        if (byte != '\n' && byte != '\r')
            line.push_back(static_cast<char>(byte));
    }
    addLine(line);
}

void ConnectionLogger::onDataReceived(const std::vector<uint8_t>& data)
{
    // Zero bytes, line ends and '>' are dropped so that a report stays on one line: "41 0C\r\r>"
    // becomes " IN << 41 0C".
    std::string line(MARK_RECEIVED);
    line.reserve(line.size() + data.size());
    for (uint8_t byte : data) {
        if (byte != 0 && byte != '\n' && byte != '\r' && byte != '>')
            line.push_back(static_cast<char>(byte));
    }
    addLine(line);
}

void ConnectionLogger::addLine(const std::string& text)
{
    std::time_t now = m_clock();
    std::tm local{};
    // The reentrant form fills our own struct, so threads reporting at the same time do not share
    // a static result.
    localtime_r(&now, &local);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0: 124 and 2 print as 2024-03.
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    // The whole line in a word-aligned buffer, cut to the slot's size.
    std::array<std::uint64_t, kWords> buffer{};
    std::size_t stampLength = std::strlen(stamp);
    // A stamp of 19 characters and the 7 of the received mark leave 998 bytes for the data.
    std::size_t length = std::min(stampLength + text.size(), kLineCapacity);
    char* bytes = reinterpret_cast<char*>(buffer.data());
    std::memcpy(bytes, stamp, std::min(stampLength, length));
    if (length > stampLength)
        std::memcpy(bytes + stampLength, text.data(), length - stampLength);

    std::lock_guard lock(m_writers);
    const std::uint64_t number = ++m_count;
    Slot& slot = m_slots[(number - 1) % kMaxLines];
    const std::uint64_t sequence = slot.sequence.load(std::memory_order_relaxed);
    slot.sequence.store(sequence + 1, std::memory_order_relaxed);
    // Keeps the odd sequence ahead of the data stores: a reader that picked up any new word then
    // also sees the changed sequence and drops its copy.
    std::atomic_thread_fence(std::memory_order_release);
    slot.number.store(number, std::memory_order_relaxed);
    slot.length.store(length, std::memory_order_relaxed);
    // Rounded up, so 26 bytes take 4 words. Later words keep older text, which the length hides.
    const std::size_t words = (length + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < words; ++i)
        slot.words[i].store(buffer[i], std::memory_order_relaxed);
    slot.sequence.store(sequence + 2, std::memory_order_release);
}

bool ConnectionLogger::copySlot(const Slot& slot, LineCopy& out, std::uint64_t& number) const noexcept
{
    const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0)
        return false;
    number = slot.number.load(std::memory_order_relaxed);
    std::size_t length = slot.length.load(std::memory_order_relaxed);
    // The values may come from two different writes until the final check, so the length is
    // bounded before it steers the copy into out.text.
    if (number == 0 || length > kLineCapacity)
        return false;
    std::uint64_t word = 0;
    const std::size_t words = (length + sizeof(word) - 1) / sizeof(word);
    for (std::size_t i = 0; i < words; ++i) {
        word = slot.words[i].load(std::memory_order_relaxed);
        std::size_t offset = i * sizeof(word);
        std::memcpy(out.text + offset, &word, std::min(sizeof(word), length - offset));
    }
    // Keeps the data loads before the second look at the sequence; without it a torn copy could
    // pass.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) != before)
        return false;
    out.length = length;
    return true;
}

std::size_t ConnectionLogger::copyLinesSignalSafe(std::array<LineCopy, kMaxLines>& out) const noexcept
{
    // Copy every slot that holds a whole line, then order the copies by line
    // number (insertion sort of at most ten entries: no allocation).
    std::uint64_t numbers[kMaxLines];
    std::size_t count = 0;
    for (const Slot& slot : m_slots) {
        std::uint64_t number = 0;
        // A rejected copy may leave partial text in out[count]; count does not advance, so the
        // next slot reuses the entry.
        if (!copySlot(slot, out[count], number))
            continue;
        std::size_t at = count;
        // After 12 lines the slots hold 11, 12, 3 to 10, and the sort yields 3 to 12.
        while (at > 0 && numbers[at - 1] > number) {
            numbers[at] = numbers[at - 1];
            std::swap(out[at], out[at - 1]);
            --at;
        }
        numbers[at] = number;
        ++count;
    }
    return count;
}

std::deque<std::string> ConnectionLogger::lines() const
{
    // With writers kept out, relaxed loads are enough and no sequence check is needed.
    std::lock_guard lock(m_writers);
    std::deque<std::string> result;
    // 12 lines added give 3 as the oldest kept; with none added the loop does not run.
    const std::uint64_t first = m_count > kMaxLines ? m_count - kMaxLines + 1 : 1;
    for (std::uint64_t number = first; number <= m_count; ++number) {
        const Slot& slot = m_slots[(number - 1) % kMaxLines];
        std::string line(slot.length.load(std::memory_order_relaxed), '\0');
        for (std::size_t offset = 0; offset < line.size(); offset += sizeof(std::uint64_t)) {
            std::uint64_t word = slot.words[offset / sizeof(std::uint64_t)].load(std::memory_order_relaxed);
            std::memcpy(line.data() + offset, &word, std::min(sizeof(word), line.size() - offset));
        }
        result.push_back(std::move(line));
    }
    return result;
}

} // namespace torvane
