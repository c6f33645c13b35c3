#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

namespace vantrel {

// Log levels: index into the level-name table.
enum LogLevel : int { LOG_LEVEL_DEBUG = 0, LOG_LEVEL_INFO = 1, LOG_LEVEL_ERROR = 2, LOG_LEVEL_FATAL = 3 };

class ITraceLogger {
public:
    virtual ~ITraceLogger() = default;
    virtual void log(const char* file, int line, int level, const std::string& text) = 0;
};

// Formats one line ("YYYY-MM-DD HH:MM:SS <thread> <LEVEL> - <text>\n") and hands it to write().
class TraceLogger : public ITraceLogger {
public:
    ~TraceLogger() override = default;
    void log(const char* file, int line, int level, const std::string& text) override;
    virtual void write(const std::string& line) = 0;

protected:
    bool enabled = false;
};

// File sink: every line is written with one formatted write and flushed at once.
class DebugLogger : public TraceLogger {
public:
    DebugLogger() = default;
    ~DebugLogger() override;
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    void open(const std::string& path);
    void close();
    void write(const std::string& line) override;
    std::string path() const;
    bool isEnabled() const { return enabled; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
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

// Opens (truncating) the process-wide file logger and installs it.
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
