/*
 * Prepares in advance what a crash will need and hooks it to the fatal signals. The constructor
 * makes both file names and installs afterDump() with this object as its context, so the object
 * must live as long as the handlers are installed. afterDump() then only writes and renames, using
 * the stored names.
 */
#include "app/crashhandlerimpl.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

#include "common/tracelogger.h"
#include "platform/crashsignals.h"

namespace torvane {

namespace {

const char kCrashLine[] = "Crash occurred on Linux";

} // namespace

CrashHandlerImpl::CrashHandlerImpl(vantrel::DebugLogger* debugLogger, ConnectionLogger* connectionLogger,
                                   const std::string& dumpFolder)
    : CrashHandler(debugLogger, connectionLogger)
{
    const std::string name = newDumpName();
    // Without a name nothing is installed and isInstalled() stays false.
    if (name.empty())
        return;
    m_dumpPath = dumpFolder + '/' + name;
    m_logTarget = m_dumpPath + ".log";
    m_installed = CrashSignals::install(m_dumpPath, &CrashHandlerImpl::afterDump, this);
}

CrashHandlerImpl::~CrashHandlerImpl()
{
    if (m_installed)
        CrashSignals::uninstall();
}

std::string CrashHandlerImpl::newDumpName()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // May deliver fewer bytes than asked for or be interrupted, so the loop goes on until all
        // 16 are there.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 split the 16 bytes into 4-2-2-2-6, that is
        // 8-4-4-4-12 digits; a byte 0x3f gives "3f".
        if (i == 4 || i == 6 || i == 8 || i == 10)
            name += '-';
        name += kHex[bytes[i] >> 4];
        name += kHex[bytes[i] & 0xf];
    }
    return name + ".dmp";
}

void CrashHandlerImpl::afterDump(void* context, const char* /*dumpPath*/, bool /*dumpWritten*/) noexcept
{
    auto* self = static_cast<CrashHandlerImpl*>(context);
    self->muteLog();
    // The length leaves out the terminating zero: 23 of 24 bytes.
    if (self->m_debugLogger)
        self->m_debugLogger->writeSignalSafe(vantrel::LOG_LEVEL_FATAL, kCrashLine, sizeof kCrashLine - 1);
    self->moveLog(self->m_logTarget.c_str());
}

} // namespace torvane
