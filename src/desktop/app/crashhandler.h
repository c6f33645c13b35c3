#pragma once

#include <string>

namespace vantrel {
class DebugLogger;
}

namespace torvane {

class ConnectionLogger;

// Writes a dump of the process and keeps the trace log beside it when the
// program crashes.
//
// What follows a dump is done here: the connection logger's last lines go
// into the trace log as ERROR lines, the trace log is muted, made private
// (0600) and closed, and moved to the dump's name with ".log" appended.
// These steps take no lock and allocate nothing (they run inside a signal
// handler), so a thread stopped by the fault in the middle of logging or of
// adapter traffic cannot hold them up.
class CrashHandler {
public:
    virtual ~CrashHandler() = default;
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // The platform's handler, installed; the caller owns it. Empty when none
    // is available (another architecture than x86-64 Linux, or the handlers
    // could not be installed): the program then runs without crash dumps.
    static CrashHandler* create(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger,
                                const std::string& dumpFolder);

    // The steps after a dump at dumpPath: true only when the trace log was
    // moved to dumpPath + ".log".
    bool onCrash(const std::string& dumpPath);
    // Writes the connection logger's last lines (at most ten, oldest first)
    // into the trace log as ERROR lines. Async-signal-safe.
    void logConnectionHistory() noexcept;

protected:
    CrashHandler(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger);

    // How long the crash path waits for lines being logged to be finished.
    static constexpr int kLoggerDrainMs = 100;

    // Mutes the trace log (waiting a little for lines being written);
    // async-signal-safe.
    void muteLog() noexcept;
    // onCrash's work with the target path given in full; async-signal-safe.
    bool moveLog(const char* target) noexcept;

    vantrel::DebugLogger* const m_debugLogger;
    ConnectionLogger* const m_connectionLogger;
};

} // namespace torvane
