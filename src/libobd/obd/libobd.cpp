/*
 * Opens and closes the library log and supplies its tick and sleep, from the steady clock or an
 * installed source.
 */
#include "obd/libobd.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "common/tracelogger.h"

namespace obd {

namespace {
std::atomic<ITimeSource*> s_timeSource{nullptr};
constexpr uint32_t TICK_OFFSET = 1791994880u;
} // namespace

void LIBOBDOpen(const std::string& path)
{
    vantrel::startDebugLog(path);
    LOG_INFO << "Lib OBD init";
}

void LIBOBDClose()
{
    // Written before the log stops, or the message would miss it.
    LOG_INFO << "Lib OBD cleanup done";
    vantrel::stopDebugLog();
}

uint32_t SteadyTickMs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) / 1000000u;
    // Unsigned subtraction wraps, and the constant offset cancels out in differences: from
    // 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    return static_cast<uint32_t>(ms) - TICK_OFFSET;
}

uint32_t GetTickMs()
{
    // One load serves both the test and the call. Acquire pairs with the release store in
    // SetTimeSource, so the source's construction is visible here.
    if (ITimeSource* source = s_timeSource.load(std::memory_order_acquire))
        return source->tickMs();
    return SteadyTickMs();
}

void SleepMs(uint32_t milliseconds)
{
    if (ITimeSource* source = s_timeSource.load(std::memory_order_acquire)) {
        source->sleepMs(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool HasTimeSource()
{
    return s_timeSource.load(std::memory_order_acquire) != nullptr;
}

void SetTimeSource(ITimeSource* source)
{
    s_timeSource.store(source, std::memory_order_release);
}

} // namespace obd
