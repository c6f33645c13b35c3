/*
 * Makes the platform's crash handler and rescues the trace log of a crashed process. moveLog() is
 * the core: it quiets the logger, adds the recent connection lines, detaches the file and renames
 * it. It runs inside a signal handler, so any step added there must be async-signal-safe.
 */
#include "app/crashhandler.h"

#include <array>

#include <stdio.h>
#include <sys/stat.h>

#include "app/crashhandlerimpl.h"
#include "common/tracelogger.h"
#include "transport/connectionlogger.h"

namespace torvane {

CrashHandler* CrashHandler::create(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger,
                                   const std::string& dumpFolder)
{
#if defined(__linux__) && defined(__x86_64__)
    auto* handler = new CrashHandlerImpl(debugLogger, connectionLogger, dumpFolder);
    // A handler that is not installed is deleted; its destructor then leaves the signal actions
    // alone.
    if (handler->isInstalled())
        return handler;
    delete handler;
#else
    (void)debugLogger;
    (void)connectionLogger;
    (void)dumpFolder;
#endif
    return nullptr;
}

CrashHandler::CrashHandler(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger)
    : m_debugLogger(debugLogger)
    , m_connectionLogger(connectionLogger)
{
}

bool CrashHandler::onCrash(const std::string& dumpPath)
{
    // Building this string can allocate, so the signal path calls moveLog() directly with a name
    // made beforehand.
    const std::string target = dumpPath + ".log";
    return moveLog(target.c_str());
}

void CrashHandler::muteLog() noexcept
{
    if (m_debugLogger)
        m_debugLogger->muteAndWait(kLoggerDrainMs);
}

void CrashHandler::logConnectionHistory() noexcept
{
    if (!m_debugLogger || !m_connectionLogger)
        return;
    // Kept on the stack, because the heap may be locked or damaged after a fault.
    std::array<ConnectionLogger::LineCopy, ConnectionLogger::kMaxLines> lines;
    const std::size_t count = m_connectionLogger->copyLinesSignalSafe(lines);
    for (std::size_t i = 0; i < count; ++i)
        m_debugLogger->writeSignalSafe(vantrel::LOG_LEVEL_ERROR, lines[i].text, lines[i].length);
}

bool CrashHandler::moveLog(const char* target) noexcept
{
    if (!m_debugLogger)
        return false;
    muteLog();
    logConnectionHistory();
    // Path and descriptor state are read before the detach, which ends the logger's hold on the
    // file.
    const char* path = m_debugLogger->pathSignalSafe();
    // The log holds adapter traffic: private before it moves.
    const bool open = m_debugLogger->descriptor() >= 0;
    m_debugLogger->detachSignalSafe();
    if (!path || path[0] == '\0')
        return false;
    if (!open)
        ::chmod(path, 0600);
    // Replaces an existing target; across two file systems it fails and the log stays where it
    // was.
    return ::rename(path, target) == 0;
}

} // namespace torvane
