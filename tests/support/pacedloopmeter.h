#pragma once

// CPU accounting of paced requests for the benchmarks: the CPU of the
// caller's thread and of the dispatcher's worker, with the CPU that the
// worker's pacing sleeps cost counted apart, and the wall-clock rate.

#include <pthread.h>

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "obd/libobd.h"
#include "obd/scheduling/dispatcher.h"

namespace obd::test {

inline double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs on the dispatcher's worker and hands out the CPU clock of its thread.
class WorkerClockProbe : public IDispatchable {
public:
    void update(const std::shared_ptr<IObdProxy>&) override
    {
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        found.set_value(clock);
    }
    std::promise<clockid_t> found;
};

// The real clock, with the CPU that its sleeps cost counted apart.
class MeteredClock : public ITimeSource {
public:
    uint32_t tickMs() override { return SteadyTickMs(); }
    void sleepMs(uint32_t milliseconds) override
    {
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        const double after = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::lock_guard<std::mutex> lock(m_lock);
        m_sleepCpu += after - before;
    }
    double sleepCpu()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sleepCpu;
    }

private:
    std::mutex m_lock;
    double m_sleepCpu = 0;
};

// Figures of one run of paced transactions.
struct PacedFigures {
    double perSecond = 0;         // transactions per second (wall clock)
    double pctOfPacingLimit = 0;  // perSecond against the limit of 1000/30 per second
    double cpuMsPerTx = 0;        // caller and worker, without the pacing sleeps
    double pacingCpuMsPerTx = 0;  // what the pacing sleeps themselves cost
    double processCpuMsPerTx = 0; // the whole process
};

// Measures transactions that the caller's thread runs through the
// dispatcher: start() before the first, finish() after the last. start()
// installs the metered clock; finish() cancels the dispatcher's work and
// restores the real clock.
class PacedLoopMeter {
public:
    // False when the dispatcher did not run the probe.
    bool start()
    {
        auto probe = std::make_shared<WorkerClockProbe>();
        auto worker = probe->found.get_future();
        if (!Dispatcher::getInstance().update(probe))
            return false;
        m_workerClock = worker.get();
        pthread_getcpuclockid(pthread_self(), &m_callerClock);
        SetTimeSource(&m_clock);
        m_wallStart = std::chrono::steady_clock::now();
        m_threadsStart = cpuSeconds(m_callerClock) + cpuSeconds(m_workerClock);
        m_processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        return true;
    }

    PacedFigures finish(double transactions)
    {
        const double threads = cpuSeconds(m_callerClock) + cpuSeconds(m_workerClock) - m_threadsStart;
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - m_processStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
        // The worker may still be in the last pause; it ends before the clock goes.
        Dispatcher::getInstance().cancel();
        SetTimeSource(nullptr);
        const double pacing = m_clock.sleepCpu();

        PacedFigures figures;
        figures.perSecond = transactions / wall;
        figures.pctOfPacingLimit = 100.0 * figures.perSecond / (1000.0 / 30.0);
        figures.cpuMsPerTx = 1000.0 * (threads - pacing) / transactions;
        figures.pacingCpuMsPerTx = 1000.0 * pacing / transactions;
        figures.processCpuMsPerTx = 1000.0 * process / transactions;
        return figures;
    }

private:
    MeteredClock m_clock;
    clockid_t m_workerClock{};
    clockid_t m_callerClock{};
    std::chrono::steady_clock::time_point m_wallStart;
    double m_threadsStart = 0;
    double m_processStart = 0;
};

} // namespace obd::test
