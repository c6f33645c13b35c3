#pragma once

#include <string>

#include "app/crashhandler.h"

namespace torvane {

// The crash handler of x86-64 Linux: installs the fatal-signal handlers with
// the dump path "<folder>/<guid>.dmp" (a random GUID, lower-case hex, groups
// of 8-4-4-4-12 digits) and, after the dump, writes the FATAL line "Crash
// occurred on Linux" and does the base's steps, moving the trace log to
// "<dump path>.log". The destructor puts the earlier signal actions back.
class CrashHandlerImpl : public CrashHandler {
public:
    CrashHandlerImpl(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger,
                     const std::string& dumpFolder);
    ~CrashHandlerImpl() override;

    bool isInstalled() const { return m_installed; }
    const std::string& dumpPath() const { return m_dumpPath; }

    // A new dump name: 32 random lower-case hex digits from the kernel's
    // random source, grouped 8-4-4-4-12, and ".dmp".
    static std::string newDumpName();

private:
    static void afterDump(void* context, const char* dumpPath, bool dumpWritten) noexcept;

    std::string m_dumpPath;
    std::string m_logTarget;
    bool m_installed = false;
};

} // namespace torvane
