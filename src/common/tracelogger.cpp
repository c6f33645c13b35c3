#include "common/tracelogger.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <iomanip>
#include <thread>

namespace vantrel {

namespace {

const char* const LEVEL_NAMES[] = {"DEBUG", "INFO", "ERROR", "FATAL"};

// The slot is written at start and exit only; an atomic keeps concurrent
// readers well defined without costing a lock.
std::atomic<ITraceLogger*> s_logger{nullptr};

unsigned long long currentThreadNumber()
{
    return static_cast<unsigned long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

} // namespace

void TraceLogger::log(const char* /*file*/, int /*line*/, int level, const std::string& text)
{
    if (!enabled)
        return;
    if (level < LOG_LEVEL_DEBUG || level > LOG_LEVEL_FATAL)
        level = LOG_LEVEL_FATAL;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);

    std::ostringstream out;
    out.fill('0');
    out << (local.tm_year + 1900) << '-' << std::setw(2) << (local.tm_mon + 1) << '-' << std::setw(2) << local.tm_mday
        << ' ' << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min << ':' << std::setw(2)
        << local.tm_sec << ' ';
    out << currentThreadNumber() << ' ';
    out << LEVEL_NAMES[level] << " - " << text << std::endl;
    write(out.str());
}

DebugLogger::~DebugLogger()
{
    close();
}

void DebugLogger::open(const std::string& path)
{
    m_path = path;
    if (path.empty())
        return;
    // An earlier file is closed first, so reopening never leaks a handle.
    close();
    m_file = std::fopen(path.c_str(), "w");
    enabled = (m_file != nullptr);
}

void DebugLogger::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void DebugLogger::write(const std::string& line)
{
    if (!m_file)
        return;
    std::fprintf(m_file, "%s", line.c_str());
    std::fflush(m_file);
}

std::string DebugLogger::path() const
{
    return m_path;
}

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
    logger.open(path);
    setTraceLogger(&logger);
}

void stopDebugLog()
{
    clearTraceLogger();
}

} // namespace vantrel
