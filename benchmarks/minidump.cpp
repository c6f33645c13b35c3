// Writing a minidump of this running process with the crash handler's
// writer, outside a signal (the registers taken with getcontext): the time
// one dump takes and its size. Budget: at most 100 ms and 4 MiB a dump.
//
// Counters:
//   dump_kb    size of the last dump written
//   worst_ms   the slowest dump (the mean is the benchmark's own time)
//   over_budget  1 when a dump took over 100 ms or grew over 4 MiB

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/minidumpwriter.h"

namespace {

// The registers of this thread, as a signal handler would get them.
__attribute__((noinline)) void captureContext(ucontext_t* context)
{
    ::getcontext(context);
}

void BM_WriteMinidump(benchmark::State& state)
{
    auto writer = std::make_unique<torvane::MinidumpWriter>();
    writer->prepare();
    char pattern[] = "/tmp/bench_minidump_XXXXXX";
    const int probe = ::mkstemp(pattern);
    if (probe < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    ::close(probe);
    const std::string path = pattern;

    double worstMs = 0;
    off_t size = 0;
    for (auto _ : state) {
        ucontext_t context;
        captureContext(&context);
        torvane::CrashInfo info;
        info.threadId = static_cast<pid_t>(::syscall(SYS_gettid));
        info.signal = 6;
        info.context = &context;
        ::unlink(path.c_str());
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written = writer->write(fd, info);
        ::close(fd);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!written) {
            state.SkipWithError("the dump could not be written");
            break;
        }
        worstMs = ms > worstMs ? ms : worstMs;
        struct stat file {};
        ::stat(path.c_str(), &file);
        size = file.st_size;
    }
    ::unlink(path.c_str());
    state.counters["dump_kb"] = static_cast<double>(size) / 1024.0;
    state.counters["worst_ms"] = worstMs;
    state.counters["over_budget"] = (worstMs > 100.0 || size > 4 * 1024 * 1024) ? 1 : 0;
}
BENCHMARK(BM_WriteMinidump)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
