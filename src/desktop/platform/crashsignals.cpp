#include "platform/crashsignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/minidumpwriter.h"

namespace torvane {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
// How long a second faulting thread waits for the first one's dump.
constexpr int kSecondThreadWaitMs = 3000;

// Static storage of the crash path: nothing is allocated after install().
struct State {
    std::atomic<bool> installed{false};
    // Kernel id of the thread handling a crash; 0 while none does.
    std::atomic<pid_t> owner{0};
    char dumpPath[CrashSignals::kPathCapacity] = {};
    CrashSignals::AfterDump afterDump = nullptr;
    void* context = nullptr;
    struct sigaction earlier[kSignalCount] = {};
    stack_t earlierStack = {};
    bool stackInstalled = false;
    alignas(16) char altStack[CrashSignals::kAltStackBytes] = {};
    MinidumpWriter writer;
};

State& state()
{
    static State s_state;
    return s_state;
}

pid_t currentThreadId() noexcept
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void pause(long milliseconds) noexcept
{
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {}
}

// Puts the default action back and makes the signal end the process: a fault
// the hardware raised comes again when the handler returns; a sent one (and a
// breakpoint, which does not repeat) is sent once more to this thread.
void dieOf(int signal, const siginfo_t* info) noexcept
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    if (!info || info->si_code <= 0 || signal == SIGTRAP || signal == SIGABRT)
        ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), signal);
}

void onSignal(int signal, siginfo_t* info, void* rawContext)
{
    const int savedErrno = errno;
    State& s = state();
    const pid_t self = currentThreadId();
    pid_t expected = 0;
    if (!s.owner.compare_exchange_strong(expected, self)) {
        // Another thread writes the dump (and ends the process when done);
        // a fault inside this thread's own handling ends it at once.
        if (expected != self) {
            for (int waited = 0; waited < kSecondThreadWaitMs; waited += 10)
                pause(10);
        }
        dieOf(signal, info);
        errno = savedErrno;
        return;
    }

    CrashInfo crash;
    crash.threadId = self;
    crash.signal = signal;
    crash.code = info ? info->si_code : 0;
    if (info && info->si_code > 0)
        crash.address = reinterpret_cast<std::uint64_t>(info->si_addr);
    crash.context = static_cast<const ucontext_t*>(rawContext);

    bool written = false;
    const int fd = ::open(s.dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        written = s.writer.write(fd, crash);
        if (::close(fd) != 0)
            written = false;
        if (!written)
            ::unlink(s.dumpPath);
    }
    if (s.afterDump)
        s.afterDump(s.context, s.dumpPath, written);
    dieOf(signal, info);
    errno = savedErrno;
}

} // namespace

bool CrashSignals::install(const std::string& dumpPath, AfterDump afterDump, void* context)
{
    State& s = state();
    if (s.installed.load() || dumpPath.empty() || dumpPath.size() >= kPathCapacity)
        return false;
    std::memcpy(s.dumpPath, dumpPath.c_str(), dumpPath.size() + 1);
    s.afterDump = afterDump;
    s.context = context;
    s.owner.store(0);
    s.writer.prepare();

    stack_t stack{};
    stack.ss_sp = s.altStack;
    stack.ss_size = sizeof s.altStack;
    stack.ss_flags = 0;
    s.stackInstalled = ::sigaltstack(&stack, &s.earlierStack) == 0;

    struct sigaction action {};
    action.sa_sigaction = &onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &s.earlier[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &s.earlier[j], nullptr);
            if (s.stackInstalled)
                ::sigaltstack(&s.earlierStack, nullptr);
            s.stackInstalled = false;
            return false;
        }
    }
    s.installed.store(true);
    return true;
}

void CrashSignals::uninstall()
{
    State& s = state();
    if (!s.installed.exchange(false))
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s.earlier[i], nullptr);
    if (s.stackInstalled) {
        // Only this thread's stack can be put back, and only when not on it.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == s.altStack && !(current.ss_flags & SS_ONSTACK))
            ::sigaltstack(&s.earlierStack, nullptr);
        s.stackInstalled = false;
    }
    s.afterDump = nullptr;
    s.context = nullptr;
}

bool CrashSignals::isInstalled()
{
    return state().installed.load();
}

} // namespace torvane
