/*
 * Turns log statements into time-stamped lines and writes them to a size-limited file with
 * numbered older copies. A LogStream collects the text and, when destroyed, hands it to the logger
 * published in s_logger. DebugLogger then escapes it, holds back recent repeats and writes under
 * m_lock; methods ending in Locked expect that lock to be held. A second path for signal handlers
 * takes no lock and shares only atomics with the first, chiefly the descriptor and the UTC offset.
 */
#include "common/tracelogger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iomanip>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Indexed by level, so the order must follow the level constants; clampLevel keeps the index in
// range.
const char* const LEVEL_NAMES[] = {"DEBUG", "INFO", "ERROR", "FATAL"};

// The slot is written at start and exit only; an atomic keeps concurrent
// readers well defined without costing a lock.
std::atomic<ITraceLogger*> s_logger{nullptr};

// A level outside the range becomes FATAL on either side, not the nearest valid one.
int clampLevel(int level)
{
    return (level < LOG_LEVEL_DEBUG || level > LOG_LEVEL_FATAL) ? LOG_LEVEL_FATAL : level;
}

} // namespace

std::time_t DebugLogger::systemTime(std::time_t* out)
{
    return std::time(out);
}

namespace {

// Writes all of it unless the file refuses; async-signal-safe.
std::size_t writeAll(int fd, const char* data, std::size_t length) noexcept
{
    // Counts what really reached the file, so a short or failed write returns less than `length`.
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A fixed buffer that a line is put together in without allocating.
struct LineBuffer {
    char* data;
    std::size_t capacity;
    std::size_t size = 0;

    // Text that does not fit is cut silently; `size` never passes `capacity`.
    void put(const char* text, std::size_t length) noexcept
    {
        const std::size_t room = capacity - size;
        const std::size_t n = length < room ? length : room;
        std::memcpy(data + size, text, n);
        size += n;
    }
    void put(const char* text) noexcept { put(text, std::strlen(text)); }
    // Digits are collected last first and put out in reverse: 7 with width 2 is stored as '7', '0'
    // and appears as "07". The do loop makes zero give one digit. The array takes the 20 digits of
    // the largest 64-bit value; `width` must not exceed 24.
    void putNumber(unsigned long long value, int width) noexcept
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count < width)
            digits[count++] = '0';
        while (count > 0)
            put(&digits[--count], 1);
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day) noexcept
{
    // Years are counted from 1 March, which puts the leap day last. Day 0 becomes 719468: era 4,
    // day of era 135080, year of era 369, day of year 306, shifted month 10, hence day 1, month 1
    // and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates toward zero, so a negative day count is lowered first to land in the era
    // before.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::string escapeControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    escapeControlCharacters(text.data(), text.size(),
                            [&out](const char* piece, std::size_t length) { out.append(piece, length); });
    return out;
}

unsigned long long currentThreadNumber() noexcept
{
    return static_cast<unsigned long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

std::string TraceLogger::formatLine(std::time_t when, int level, const std::string& escapedText)
{
    std::tm local{};
    localtime_r(&when, &local);
    return formatLine(local, level, escapedText);
}

// Expects text that is already escaped, since the line break added here marks the end of the
// entry. The width applies to one field only and is therefore repeated, while the fill character
// stays.
std::string TraceLogger::formatLine(const std::tm& local, int level, const std::string& escapedText)
{
    std::ostringstream out;
    out.fill('0');
    out << (local.tm_year + 1900) << '-' << std::setw(2) << (local.tm_mon + 1) << '-' << std::setw(2) << local.tm_mday
        << ' ' << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min << ':' << std::setw(2)
        << local.tm_sec << ' ';
    out << currentThreadNumber() << ' ';
    out << LEVEL_NAMES[clampLevel(level)] << " - " << escapedText << '\n';
    return out.str();
}

void TraceLogger::log(const char* /*file*/, int /*line*/, int level, const std::string& text)
{
    if (!enabled)
        return;
    write(formatLine(std::time(nullptr), level, escapeControlCharacters(text)));
}

namespace {

// Counts a call of the ordinary face for muteAndWait().
class ActiveCall {
public:
    explicit ActiveCall(std::atomic<int>& active)
        : m_active(active)
    {
        // Callers count themselves before reading m_muted, and muteAndWait sets m_muted before
        // reading the count. So either the caller sees the mute or muteAndWait sees the caller.
        m_active.fetch_add(1);
    }
    ~ActiveCall() { m_active.fetch_sub(1); }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    std::atomic<int>& m_active;
};

} // namespace

DebugLogger::DebugLogger()
{
    rememberOffset(std::time(nullptr));
}

DebugLogger::~DebugLogger()
{
    close();
}

// Keeps the offset from UTC for writeSignalSafe, which cannot call localtime_r in a signal
// handler. A failed conversion leaves the previous offset in place.
std::tm DebugLogger::rememberOffset(std::time_t now) noexcept
{
    std::tm local{};
    if (localtime_r(&now, &local))
        m_utcOffset.store(local.tm_gmtoff, std::memory_order_relaxed);
    return local;
}

void DebugLogger::log(const char* /*file*/, int /*line*/, int level, const std::string& text)
{
    ActiveCall call(m_active);
    if (m_muted.load())
        return;
    // Clamped before the comparison below, so equal texts with different invalid levels count as
    // repeats.
    level = clampLevel(level);
    std::string escaped = escapeControlCharacters(text);

    std::lock_guard lock(m_lock);
    if (m_fd.load(std::memory_order_relaxed) < 0)
        return;
    const std::time_t now = m_clock(nullptr);
    // One conversion a line: the offset for the signal-safe face comes with it.
    const std::tm local = rememberOffset(now);
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        if (it->level != level || it->text != escaped)
            continue;
        // The window runs from the line last written, not from the last repeat, so a steady flood
        // is still reported now and then. A clock set back makes `now` smaller than `since` and
        // ends the window too.
        if (now - it->since < kRepeatReportSeconds && now >= it->since) {
            ++it->repeats;
            // Most recently seen first, so a line that keeps coming stays.
            std::rotate(m_recent.begin(), it, it + 1);
            return;
        }
        // A flood that goes on: its count so far, then the line afresh.
        reportRepeatsLocked(*it, now);
        m_recent.erase(it);
        break;
    }
    // The back holds the line seen longest ago; its pending count is written before it is
    // forgotten.
    if (m_recent.size() >= kRecentLines) {
        reportRepeatsLocked(m_recent.back(), now);
        m_recent.pop_back();
    }
    writeLocked(formatLine(local, level, escaped));
    m_recent.push_front(Recent{level, std::move(escaped), now, 0});
}

void DebugLogger::write(const std::string& line)
{
    ActiveCall call(m_active);
    if (m_muted.load())
        return;
    std::lock_guard lock(m_lock);
    writeLocked(line);
}

void DebugLogger::writeLocked(const std::string& line)
{
    if (m_fd.load(std::memory_order_relaxed) < 0)
        return;
    // With a limit of 100, 80 bytes written and a line of 30, the file is rotated first. An empty
    // file is not rotated, so a line longer than the limit is still written whole.
    if (m_bytes > 0 && m_bytes + line.size() > m_maxBytes)
        rotateLocked();
    // Read again because rotation replaces the descriptor, or leaves -1 if the new file cannot be
    // opened.
    const int fd = m_fd.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    m_bytes += writeAll(fd, line.data(), line.size());
}

// Writes directly through writeLocked, so the report itself never enters the list of recent lines.
void DebugLogger::reportRepeatsLocked(Recent& recent, std::time_t now)
{
    if (recent.repeats == 0)
        return;
    const std::string text = "Repeated " + std::to_string(recent.repeats) + " more times: " + recent.text;
    recent.repeats = 0;
    writeLocked(formatLine(now, recent.level, text));
}

void DebugLogger::reportAllRepeatsLocked(std::time_t now)
{
    // The line seen longest ago first.
    for (auto it = m_recent.rbegin(); it != m_recent.rend(); ++it)
        reportRepeatsLocked(*it, now);
}

void DebugLogger::shiftFilesLocked()
{
    // Runs from the highest number down, so no file is overwritten before it has moved. With
    // kKeptFiles at 3, .2 becomes .3, replacing the oldest, then .1 becomes .2 and the current
    // file .1. Missing files just make rename fail, which is ignored.
    for (int i = kKeptFiles - 1; i >= 1; --i) {
        const std::string from = m_path + '.' + std::to_string(i);
        const std::string to = m_path + '.' + std::to_string(i + 1);
        ::rename(from.c_str(), to.c_str());
    }
    ::rename(m_path.c_str(), (m_path + ".1").c_str());
}

void DebugLogger::openFileLocked()
{
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open applies only to a file it creates; this also restricts one that
    // already existed.
    if (fd >= 0)
        ::fchmod(fd, 0600);
    m_bytes = 0;
    m_fd.store(fd, std::memory_order_release);
    enabled = fd >= 0;
}

void DebugLogger::rotateLocked()
{
    // The exchange gives the descriptor to a single closer, so detachSignalSafe cannot close the
    // same number again.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    shiftFilesLocked();
    openFileLocked();
}

void DebugLogger::closeLocked()
{
    // Must come before the descriptor is taken away, or the pending counts would be lost.
    reportAllRepeatsLocked(m_clock(nullptr));
    m_recent.clear();
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void DebugLogger::open(const std::string& path)
{
    std::lock_guard lock(m_lock);
    // An earlier file is closed first, so reopening never leaks a descriptor.
    closeLocked();
    m_path = path;
    // The strict comparison leaves room for the terminating zero, which the copy includes. A path
    // that is too long leaves the fixed copy empty.
    if (path.size() < kPathCapacity) {
        std::memcpy(m_signalPath, path.c_str(), path.size() + 1);
    } else {
        m_signalPath[0] = '\0';
    }
    if (path.empty())
        return;
    // The earlier run's log is kept aside, so a run that ended badly can
    // still be looked at.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && info.st_size > 0)
        shiftFilesLocked();
    openFileLocked();
    // Opening a file is what ends an earlier muteAndWait.
    m_muted.store(false);
    rememberOffset(std::time(nullptr));
}

void DebugLogger::close()
{
    std::lock_guard lock(m_lock);
    closeLocked();
}

std::string DebugLogger::path() const
{
    std::lock_guard lock(m_lock);
    return m_path;
}

void DebugLogger::setMaxFileBytes(std::uint64_t bytes)
{
    std::lock_guard lock(m_lock);
    m_maxBytes = bytes;
}

void DebugLogger::setClock(Clock clock)
{
    std::lock_guard lock(m_lock);
    // A null clock restores the system time. Lines from writeSignalSafe do not use this clock.
    m_clock = clock ? clock : &systemTime;
}

// Returns true only to the caller that set the mute, even if the wait ran out. If a signal
// interrupted log() on this same thread, that call cannot finish, so the time limit is what ends
// the loop.
bool DebugLogger::muteAndWait(int milliseconds) noexcept
{
    if (m_muted.exchange(true))
        return false;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (m_active.load() > 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
        const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (elapsed >= milliseconds)
            break;
        timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

void DebugLogger::writeSignalSafe(int level, const char* text, std::size_t length) noexcept
{
    const int fd = descriptor();
    if (fd < 0)
        return;
    char storage[kSignalSafeLineCapacity + 128];
    LineBuffer line{storage, sizeof storage};

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + m_utcOffset.load(std::memory_order_relaxed);
    // Rounds down for times before 1970: local = -1 gives day -1 and second 86399, which is
    // 23:59:59 of the day before.
    const long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const long long seconds = local - days * 86400;
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    if (year < 0) {
        line.put("-");
        year = -year;
    }
    line.putNumber(static_cast<unsigned long long>(year), 1);
    line.put("-");
    line.putNumber(month, 2);
    line.put("-");
    line.putNumber(day, 2);
    line.put(" ");
    line.putNumber(static_cast<unsigned long long>(seconds / 3600), 2);
    line.put(":");
    line.putNumber(static_cast<unsigned long long>(seconds / 60 % 60), 2);
    line.put(":");
    line.putNumber(static_cast<unsigned long long>(seconds % 60), 2);
    line.put(" ");
    line.putNumber(currentThreadNumber(), 1);
    line.put(" ");
    line.put(LEVEL_NAMES[clampLevel(level)]);
    line.put(" - ");
    // The text is cut so that the line end always fits.
    LineBuffer body{storage + line.size, std::min(kSignalSafeLineCapacity, sizeof storage - line.size - 1)};
    escapeControlCharacters(text, length, [&body](const char* piece, std::size_t n) { body.put(piece, n); });
    // The body was written into the same storage right behind the header, so advancing the size
    // joins the two.
    line.size += body.size;
    line.put("\n");
    writeAll(fd, storage, line.size);
}

void DebugLogger::detachSignalSafe() noexcept
{
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Runs at the end of the logging statement, when the text is complete; without a published logger
// the text is dropped.
LogStream::~LogStream()
{
    ITraceLogger* logger = s_logger.load(std::memory_order_acquire);
    if (!logger)
        return;
    try {
        logger->log(m_file, m_line, m_level, m_stream.str());
    } catch (...) {
        // A failing sink never ends the statement that logged.
    }
}

std::ostringstream& LogStream::set(const char* file, int line, int level)
{
    m_file = file;
    m_line = line;
    m_level = level;
    return m_stream;
}

// The logger is not owned and must stay alive while statements may still use it.
void setTraceLogger(ITraceLogger* logger)
{
    s_logger.store(logger, std::memory_order_release);
}

void clearTraceLogger()
{
    s_logger.store(nullptr, std::memory_order_release);
}

ITraceLogger* traceLogger()
{
    return s_logger.load(std::memory_order_acquire);
}

DebugLogger& debugLogger()
{
    static DebugLogger s_debugLogger;
    return s_debugLogger;
}

void startDebugLog(const std::string& path)
{
    DebugLogger& logger = debugLogger();
    // Opened before it is published, so other threads do not find a logger without its file.
    logger.open(path);
    setTraceLogger(&logger);
}

void stopDebugLog()
{
    // Only withdraws the logger from new statements; the file stays open, and pending repeat
    // counts are written when it is closed.
    clearTraceLogger();
}

} // namespace vantrel
