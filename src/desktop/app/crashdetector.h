#pragma once

#include <QString>

namespace torvane {

// Finds the dumps an earlier crash left in the data folder and sends them
// with their logs. Dumps are not written yet, so there is nothing to find.
class CrashDetector {
public:
    CrashDetector() = default;
    ~CrashDetector() = default;
    CrashDetector(const CrashDetector&) = delete;
    CrashDetector& operator=(const CrashDetector&) = delete;

    // True when at least one dump was found (and its upload started).
    bool detect(const QString& dataFolder);
};

} // namespace torvane
