#include "app/crashhandler.h"

namespace torvane {

CrashHandler* CrashHandler::create(vantrel::DebugLogger* /*debugLogger*/, ConnectionLogger* /*connectionLogger*/,
                                   const std::string& /*dumpFolder*/)
{
    return nullptr;
}

} // namespace torvane
