#pragma once

// Qt-free: the handler runs inside a signal handler.

#include <cstddef>
#include <string>

namespace torvane {

// Catches the signals of a fatal fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP) for the whole process, writes a minidump of the faulting
// thread, calls the after-dump step, then lets the process die of its own
// signal (so a core dump handler still gets it).
//
// Everything the handler needs is prepared by install() in static storage:
// the dump path, the writer's buffers and an alternate signal stack of
// kAltStackBytes for the installing thread. The handler uses only
// async-signal-safe calls. One thread handles a crash; another thread that
// faults meanwhile waits a little for it and then dies of its signal.
//
// The dump file is created with O_CREAT | O_EXCL and mode 0600; a dump that
// could not be completed is removed, so no truncated dump is left behind.
class CrashSignals {
public:
    static constexpr std::size_t kAltStackBytes = 256 * 1024;
    static constexpr std::size_t kPathCapacity = 4096;

    // Called on the faulting thread once the dump has been tried; it must be
    // async-signal-safe.
    using AfterDump = void (*)(void* context, const char* dumpPath, bool dumpWritten) noexcept;

    // Installs the handlers, keeping the earlier actions. False when handlers
    // are installed already, the path does not fit, or sigaction fails.
    static bool install(const std::string& dumpPath, AfterDump afterDump, void* context);
    // Puts the earlier actions and signal stack back.
    static void uninstall();
    static bool isInstalled();
};

} // namespace torvane
