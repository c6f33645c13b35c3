#pragma once

#include <string>

namespace vantrel {
class DebugLogger;
}

namespace torvane {

class ConnectionLogger;

// Writes a dump of the process and keeps the trace log beside it when the
// program crashes. Crash dumps are not written yet: create makes no handler.
class CrashHandler {
public:
    virtual ~CrashHandler() = default;

    // The platform's handler, installed; the caller owns it. Empty when none
    // is available (the program then runs without crash dumps).
    static CrashHandler* create(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger,
                                const std::string& dumpFolder);
};

} // namespace torvane
