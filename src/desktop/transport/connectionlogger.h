#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "obd/link/iconnectionlogger.h"

namespace torvane {

// Keeps the last ten lines of adapter traffic, one time-stamped line per
// report ("2024-03-05 14:07:09 IN << 41 0C 1A F8"), for the crash report.
//
// The lines sit in a fixed ring of fixed-size slots so that the crash
// handler can read them inside its signal handler (copyLinesSignalSafe),
// where no lock may be taken and no memory allocated. Writers take the
// writers' mutex; each slot carries a sequence counter that is odd while the
// slot is being written, so the reader can skip a slot that changed under it.
class ConnectionLogger : public obd::IConnectionLogger {
public:
    static constexpr std::size_t kMaxLines = 10;
    // Bytes kept of one line; a longer line is cut.
    static constexpr std::size_t kLineCapacity = 1024;

    // One line as the signal-safe reader copies it (not terminated).
    struct LineCopy {
        std::size_t length = 0;
        char text[kLineCapacity];
    };

    // Seconds since the epoch; the real clock unless a test gives its own.
    using Clock = std::time_t (*)();

    explicit ConnectionLogger(Clock clock = nullptr);
    ~ConnectionLogger() override = default;
    ConnectionLogger(const ConnectionLogger&) = delete;
    ConnectionLogger& operator=(const ConnectionLogger&) = delete;

    void onDataSent(const std::vector<uint8_t>& data) override;
    void onDataReceived(const std::vector<uint8_t>& data) override;

    // A copy of the lines, oldest first.
    std::deque<std::string> lines() const;

    // Async-signal-safe: takes no lock, allocates nothing and never waits.
    // Copies the complete lines, oldest first, into out and returns how many
    // it copied; a slot that is being written (or was overwritten during the
    // copy) is left out.
    std::size_t copyLinesSignalSafe(std::array<LineCopy, kMaxLines>& out) const noexcept;

private:
    static constexpr std::size_t kWords = kLineCapacity / sizeof(std::uint64_t);

    struct Slot {
        // Odd while a writer fills the slot.
        std::atomic<std::uint64_t> sequence{0};
        // Number of the line held (counted from 1; 0 = none yet).
        std::atomic<std::uint64_t> number{0};
        std::atomic<std::size_t> length{0};
        // The text, word by word, so that a reader racing a writer reads
        // atomically and only ever throws away what it read.
        std::array<std::atomic<std::uint64_t>, kWords> words{};
    };

    void addLine(const std::string& text);
    bool copySlot(const Slot& slot, LineCopy& out, std::uint64_t& number) const noexcept;

    const Clock m_clock;
    mutable std::mutex m_writers;
    // Lines added so far; guarded by m_writers.
    std::uint64_t m_count = 0;
    std::array<Slot, kMaxLines> m_slots;
};

} // namespace torvane
