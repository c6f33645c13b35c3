#include "app/crashdetector.h"

namespace torvane {

bool CrashDetector::detect(const QString& /*dataFolder*/)
{
    return false;
}

} // namespace torvane
