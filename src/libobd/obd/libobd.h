#pragma once

#include <cstdint>
#include <string>

#include "obd/obdexport.h"

namespace obd {

// Starts the library's log file (truncated) and installs it as the library's logger.
OBD_EXPORT void LIBOBDOpen(const std::string& path);
// Uninstalls the library's logger.
OBD_EXPORT void LIBOBDClose();

// Millisecond tick of the monotonic clock, cut to 32 bits; only differences
// (taken in unsigned 32-bit arithmetic) are meaningful.
uint32_t GetTickMs();
// Blocks the calling thread for at least the given time.
void SleepMs(uint32_t milliseconds);

// Source of the tick and the sleep. The library uses the real monotonic
// clock unless a test installs a virtual one.
class ITimeSource {
public:
    virtual ~ITimeSource() = default;
    virtual uint32_t tickMs() = 0;
    virtual void sleepMs(uint32_t milliseconds) = 0;
};

// Installs a time source (null restores the real clock). The caller keeps it alive.
void SetTimeSource(ITimeSource* source);

// Whether a time source is installed (GetTickMs and SleepMs follow it).
bool HasTimeSource();

// The real clock's tick, before any time source applies.
uint32_t SteadyTickMs();

} // namespace obd
