// A program that crashes on request, for the crash handler's tests:
//   crashhelper <folder> <way> <traffic lines>
// It logs to <folder>/trace.log, feeds the connection logger the given number
// of traffic lines ("OUT >> traffic <n>"), installs the crash handler with the
// folder, and then faults in the named way:
//   segv       a write through a null pointer (SIGSEGV)
//   abort      abort() (SIGABRT)
//   terminate  std::terminate() (SIGABRT)
//   fpe        an integer division by zero (SIGFPE)
//   busy       a null write while one thread logs and another adds traffic
// It exits with 3 when no handler could be installed, 4 for an unknown way.
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/crashhandler.h"
#include "common/tracelogger.h"
#include "transport/connectionlogger.h"

extern "C" {

// The faults are meant: the undefined-behaviour sanitizer must let the
// hardware raise them, as a real fault would.
__attribute__((noinline, no_sanitize("undefined"))) void crashByNullWrite()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) void crashByAbort()
{
    std::abort();
}

__attribute__((noinline)) void crashByTerminate()
{
    std::terminate();
}

__attribute__((noinline, no_sanitize("undefined"))) int crashByDivision(int divisor)
{
    volatile int dividend = 7;
    volatile int zero = divisor;
    return dividend / zero;
}
}

namespace {

std::vector<uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string folder = argv[1];
    const std::string way = argv[2];
    const int traffic = std::atoi(argv[3]);

    vantrel::DebugLogger logger;
    logger.open(folder + "/trace.log");
    vantrel::setTraceLogger(&logger);
    LOG_INFO << "Helper started";

    torvane::ConnectionLogger connection;
    for (int i = 1; i <= traffic; ++i)
        connection.onDataSent(bytes("traffic " + std::to_string(i)));

    torvane::CrashHandler* handler = torvane::CrashHandler::create(&logger, &connection, folder);
    if (!handler)
        return 3;

    if (way == "segv") {
        crashByNullWrite();
    } else if (way == "abort") {
        crashByAbort();
    } else if (way == "terminate") {
        crashByTerminate();
    } else if (way == "fpe") {
        return crashByDivision(0);
    } else if (way == "busy") {
        // Both threads are well under way (in the middle of a line, most
        // likely) when the fault comes.
        std::atomic<long> logged{0};
        std::atomic<long> received{0};
        std::thread log([&] {
            for (long i = 0;; ++i) {
                LOG_INFO << "Busy logging line " << i;
                ++logged;
            }
        });
        std::thread bus([&] {
            for (long i = 0;; ++i) {
                connection.onDataReceived(bytes("41 0C 1A F8 #" + std::to_string(i)));
                ++received;
            }
        });
        while (logged.load() < 100 || received.load() < 100)
            std::this_thread::yield();
        crashByNullWrite();
        log.join();
        bus.join();
    }
    delete handler;
    return 4;
}
