#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace vantrel {

// Log levels: index into the level-name table.
enum LogLevel : int { LOG_LEVEL_DEBUG = 0, LOG_LEVEL_INFO = 1, LOG_LEVEL_ERROR = 2, LOG_LEVEL_FATAL = 3 };

class ITraceLogger {
public:
    virtual ~ITraceLogger() = default;
    virtual void log(const char* file, int line, int level, const std::string& text) = 0;
};

// Control characters are written as escapes, so that text from outside (an
// adapter's answer, a server's message, a user's file) can neither forge a
// line of a log nor drive the terminal it is printed on: "\n", "\r", "\t",
// "\xHH" for the other C0 codes and DEL, "\u00HH" for the C1 codes (U+0080 to
// U+009F in UTF-8). Everything else, invalid UTF-8 included, stays as it is.
// Calls put(const char*, std::size_t) for each piece; allocates nothing.
template <typename Put>
void escapeControlCharacters(const char* text, std::size_t length, Put&& put) noexcept
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < length && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte >= 0x20 && byte != 0x7F && !c1)
            continue;
        if (i > plain)
            put(text + plain, i - plain);
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        std::size_t size = 2;
        if (byte == '\n') {
            escape[1] = 'n';
        } else if (byte == '\r') {
            escape[1] = 'r';
        } else if (byte == '\t') {
            escape[1] = 't';
        } else if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            escape[1] = 'u';
            escape[2] = '0';
            escape[3] = '0';
            escape[4] = kHex[code >> 4];
            escape[5] = kHex[code & 0xF];
            size = 6;
        } else {
            escape[1] = 'x';
            escape[2] = kHex[byte >> 4];
            escape[3] = kHex[byte & 0xF];
            size = 4;
        }
        put(escape, size);
        plain = i + 1;
    }
    if (length > plain)
        put(text + plain, length - plain);
}

// The text with its control characters escaped (see above).
std::string escapeControlCharacters(std::string_view text);

// The number that stands for the calling thread in a log line.
unsigned long long currentThreadNumber() noexcept;

// Formats one line ("YYYY-MM-DD HH:MM:SS <thread> <LEVEL> - <text>\n", the
// text's control characters escaped) and hands it to write().
class TraceLogger : public ITraceLogger {
public:
    ~TraceLogger() override = default;
    void log(const char* file, int line, int level, const std::string& text) override;
    virtual void write(const std::string& line) = 0;

protected:
    // The whole line for a text that is already escaped.
    static std::string formatLine(std::time_t when, int level, const std::string& escapedText);
    // The same for a time already broken down into local time.
    static std::string formatLine(const std::tm& local, int level, const std::string& escapedText);

    bool enabled = false;
};

// File sink. Every line is written with one write(2) at once, so it reaches
// the file even when the process dies right after.
//
// The file is private to the user (0600). Opening it keeps the earlier run's
// log as "<path>.1" (and the one before as "<path>.2"); a file that reaches
// its size cap is moved aside the same way and a new one begun, so the files
// of one logger never take more than three caps of disk.
//
// A flood of one line is collapsed: a line equal in level and text to one of
// the last few different lines (kRecentLines) is counted instead of written,
// and its count is written as "Repeated <n> more times: <text>" when that line
// leaves the recent ones, once a minute while it goes on, and when the file
// is closed or moved aside.
//
// For the crash handler the logger has a signal-safe face (descriptor(),
// pathSignalSafe(), muteAndWait(), writeSignalSafe(), detachSignalSafe()):
// none of them takes a lock or allocates. Once muted, the logger drops every
// line of the ordinary face until it is opened again.
class DebugLogger : public TraceLogger {
public:
    static constexpr std::uint64_t kDefaultMaxFileBytes = 4u * 1024u * 1024u;
    // Files kept beside the current one: "<path>.1" and "<path>.2".
    static constexpr int kKeptFiles = 2;
    static constexpr std::size_t kRecentLines = 4;
    static constexpr std::time_t kRepeatReportSeconds = 60;
    static constexpr std::size_t kPathCapacity = 4096;
    // Longest text of one line written by writeSignalSafe (after escaping).
    static constexpr std::size_t kSignalSafeLineCapacity = 2048;

    DebugLogger();
    ~DebugLogger() override;
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    void log(const char* file, int line, int level, const std::string& text) override;
    // Writes one finished line as it is (honours the mute flag and the cap).
    void write(const std::string& line) override;

    void open(const std::string& path);
    void close();
    std::string path() const;
    bool isEnabled() const { return enabled; }
    // The size at which the file is moved aside (tests make it small).
    void setMaxFileBytes(std::uint64_t bytes);
    // The clock of the lines' times and of the repeat counts (tests: a fake).
    using Clock = std::time_t (*)(std::time_t*);
    void setClock(Clock clock);

    // --- Signal-safe face: no lock, no allocation. ---
    // The open file's descriptor; -1 when none is open.
    int descriptor() const noexcept { return m_fd.load(std::memory_order_acquire); }
    // The path given to open(), empty when none (or when it did not fit).
    const char* pathSignalSafe() const noexcept { return m_signalPath; }
    // Mutes the ordinary face and waits at most the given time for the lines
    // being written to finish. True when this call muted the logger.
    bool muteAndWait(int milliseconds) noexcept;
    bool isMuted() const noexcept { return m_muted.load(std::memory_order_acquire); }
    // Writes one line in the ordinary format, the text escaped, straight to
    // the descriptor (cut to kSignalSafeLineCapacity).
    void writeSignalSafe(int level, const char* text, std::size_t length) noexcept;
    // Makes the file private (0600) and closes it; the path stays.
    void detachSignalSafe() noexcept;

private:
    struct Recent {
        int level;
        std::string text;
        std::time_t since;
        std::uint64_t repeats;
    };

    void closeLocked();
    void rotateLocked();
    void shiftFilesLocked();
    void openFileLocked();
    void writeLocked(const std::string& line);
    void reportRepeatsLocked(Recent& recent, std::time_t now);
    void reportAllRepeatsLocked(std::time_t now);
    // The local time of now; keeps its offset from UTC for the signal-safe face.
    std::tm rememberOffset(std::time_t now) noexcept;
    static std::time_t systemTime(std::time_t* out);

    // Guards the file, the recent lines and the counters (not taken by the
    // signal-safe face).
    mutable std::mutex m_lock;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_muted{false};
    // Calls of the ordinary face under way, for muteAndWait().
    std::atomic<int> m_active{0};
    // Seconds east of UTC, for the signal-safe face's local time.
    std::atomic<long> m_utcOffset{0};
    std::string m_path;
    char m_signalPath[kPathCapacity] = {};
    std::uint64_t m_maxBytes = kDefaultMaxFileBytes;
    Clock m_clock = &systemTime;
    std::uint64_t m_bytes = 0;
    std::deque<Recent> m_recent;
};

// The record of one logging statement; the line is written when the record ends.
class LogStream {
public:
    LogStream() = default;
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    std::ostringstream& set(const char* file, int line, int level);

private:
    std::ostringstream m_stream;
    const char* m_file = nullptr;
    int m_line = 0;
    int m_level = 0;
};

void setTraceLogger(ITraceLogger* logger);
void clearTraceLogger();
ITraceLogger* traceLogger();

// Opens the process-wide file logger (the earlier file kept aside) and installs it.
void startDebugLog(const std::string& path);
// Uninstalls the logger; the file stays open until the process-wide logger is destroyed.
void stopDebugLog();
// The process-wide file logger of this deliverable.
DebugLogger& debugLogger();

// The debug stream of a source file: an output stream without a stream
// buffer, so everything written to it is discarded. Each source file that
// writes debug text keeps one of its own.
class NullDebugStream : public std::ostream {
public:
    NullDebugStream()
        : std::ostream(nullptr)
    {
    }
};

} // namespace vantrel

#define VANTREL_LOG(level) ::vantrel::LogStream().set(__FILE__, __LINE__, (level))
#define LOG_DEBUG VANTREL_LOG(::vantrel::LOG_LEVEL_DEBUG)
#define LOG_INFO VANTREL_LOG(::vantrel::LOG_LEVEL_INFO)
#define LOG_ERROR VANTREL_LOG(::vantrel::LOG_LEVEL_ERROR)
#define LOG_FATAL VANTREL_LOG(::vantrel::LOG_LEVEL_FATAL)
