/*
 * Checks what a crashing program leaves behind and how the handler acts when nothing crashes. The
 * crash tests fork and execute a helper that faults in a named way, wait for its end under a time
 * limit, sort the files it left in a temporary folder, and then read the minidump and the log
 * beside it. The remaining tests create the handler inside the test process, which allows one at a
 * time, so they delete it before another is created.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/crashhandler.h"
#include "common/tracelogger.h"
#include "minidumpreader.h"
#include "transport/connectionlogger.h"

namespace torvane {
namespace {

using test::MinidumpReader;

// A value planted in the helper's environment that must not reach the dump.
const char kPlanted[] = "planted-secret-7f3c9a1e5b2d";
// A child that neither exits nor dies within this is stuck.
constexpr int kWatchdogMs = 30000;

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a missing log shows up later as a
    // wrong number of lines.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A closing newline adds no empty line: "a\nb\n" and "a\nb" both give two lines.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

unsigned fileMode(const std::string& path)
{
    struct stat info {};
    // A failed stat gives 0, the same as a file without any permission bits. The test of the moved
    // log relies on this: 0 for the old path means the file is gone.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// If the fork fails, all fields keep these defaults, so a test's check of signalled fails. The
// signal is meaningful only when signalled is true.
struct ChildEnd {
    bool finished = false;
    bool signalled = false;
    int signal = 0;
    int status = 0;
};

// Runs the crash helper and waits for its end, at most the watchdog's time.
ChildEnd runHelper(const std::string& folder, const std::string& way, int traffic)
{
    // Both strings are built before the fork, so that the child only passes pointers on until
    // execve. Allocating in the child of a process with several threads is not allowed by POSIX.
    const std::string trafficText = std::to_string(traffic);
    const std::string planted = std::string("TORVANE_PLANTED=") + kPlanted;
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const args[] = {const_cast<char*>(TORVANE_CRASH_HELPER), const_cast<char*>(folder.c_str()),
                              const_cast<char*>(way.c_str()), const_cast<char*>(trafficText.c_str()), nullptr};
        // This list replaces the whole environment. The planted value goes in here and not as an
        // argument, because the dump is expected to hold the command line.
        char* const env[] = {const_cast<char*>(planted.c_str()), const_cast<char*>("LC_ALL=C"), nullptr};
        // The fault is the test's own: no core file of it.
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        ::execve(TORVANE_CRASH_HELPER, args, env);
        ::_exit(127);
    }
    ChildEnd end;
    if (pid < 0)
        return end;
    // A pidfd becomes readable when its process ends, which gives the time limit that waitpid has
    // no argument for. If the call fails, the wait below has no limit.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        // A time-out (0) and a failed poll (-1) both end in SIGKILL. The child then counts as
        // signalled, but with a signal that none of the tests expects.
        pollfd watch{pidfd, POLLIN, 0};
        if (::poll(&watch, 1, kWatchdogMs) <= 0)
            ::kill(pid, SIGKILL);
        ::close(pidfd);
    }
    // Reaps the child, also after the kill, so no zombie is left for the following tests.
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.finished = true;
    // This is the raw wait status and not the exit code: a helper that exits with 3 appears in a
    // failure message as 768 (3 * 256).
    end.status = status;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    return end;
}

// These are bare file names without the folder. An empty dump or log means that none was found.
struct Leftovers {
    std::string dump;
    std::string log;
    std::vector<std::string> others;
};

// The dump and its log in the folder, and whatever else is there.
Leftovers leftovers(const QString& folder)
{
    Leftovers out;
    // Only lower-case hexadecimal digits in groups of 8-4-4-4-12 count as a dump's name; anything
    // else lands among the others.
    const std::regex dumpName(R"(^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.dmp$)");
    // Hidden and special files are listed as well, so that a forgotten temporary file cannot go
    // unnoticed.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const std::string n = name.toStdString();
        // A second dump goes to the others, which makes a test that wants them empty fail.
        if (std::regex_match(n, dumpName) && out.dump.empty())
            out.dump = n;
        else
            out.others.push_back(n);
    }
    if (!out.dump.empty()) {
        // The log is looked up after the loop, when the dump's name is known, so the pairing does
        // not depend on the listing order. A log under another name stays among the others.
        auto it = std::find(out.others.begin(), out.others.end(), out.dump + ".log");
        if (it != out.others.end()) {
            out.log = *it;
            out.others.erase(it);
        }
    }
    return out;
}

// The text of a log line after its date, time and thread.
std::string lineBody(const std::string& line)
{
    // The outer group takes in the level and the text: "<date> <time> 4711 INFO - Helper started"
    // gives "INFO - Helper started". The inner group only limits the levels.
    static const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ ((DEBUG|INFO|ERROR|FATAL) - .*)$)");
    std::smatch match;
    // A line that does not fit comes back marked instead of failing here, so the comparison in the
    // test shows it in full. The busy test searches for this mark at the start.
    return std::regex_match(line, match, format) ? match[1].str() : "MALFORMED: " + line;
}

bool lldbAvailable()
{
    // Without this debugger the backtrace check is left out and the test can still pass.
    return ::access("/usr/bin/lldb-14", X_OK) == 0;
}

std::string lldbBacktrace(const std::string& dump)
{
    // The helper is named as the target so that frames can be given their function names. Error
    // output is merged in, since the test prints the whole text on failure.
    const std::string command =
        "/usr/bin/lldb-14 --batch --no-lldbinit -c '" + dump + "' '" + TORVANE_CRASH_HELPER + "' -o bt 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t n = 0;
        // Reads until the debugger closes its end, and only then calls pclose; closing earlier
        // could cut its output short.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

struct Way {
    // Serves as the helper's second argument and as the suffix of the test's name, so it must be
    // made of letters, digits and underscores only.
    const char* name;
    int signal;
    // The function that faults, as a backtrace names it.
    const char* function;
    // The fault is in the helper's own code (not in the C library's abort).
    bool faultInHelper;
};

class CrashHandlerCrash : public testing::TestWithParam<Way> {};

TEST_P(CrashHandlerCrash, LeavesAPrivateValidDumpAndTheTraceLogAndDiesOfItsSignal)
{
    const Way way = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString();

    // Twelve traffic lines are two more than the log keeps, so the test also shows that the oldest
    // ones are dropped.
    const ChildEnd end = runHelper(path, way.name, 12);
    ASSERT_TRUE(end.signalled) << "status " << end.status;
    EXPECT_EQ(end.signal, way.signal);

    const Leftovers files = leftovers(folder.path());
    ASSERT_FALSE(files.dump.empty());
    ASSERT_EQ(files.log, files.dump + ".log");
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(files.others.empty()) << files.others.front();
    const std::string dumpPath = path + "/" + files.dump;
    EXPECT_EQ(fileMode(dumpPath), 0600u);
    EXPECT_EQ(fileMode(dumpPath + ".log"), 0600u);

    // The earlier trace log, the crash line, then the last ten traffic lines.
    std::vector<std::string> bodies;
    for (const std::string& line : lines(readFile(dumpPath + ".log")))
        bodies.push_back(lineBody(line));
    // The order matters as well: the vectors are compared whole, so an extra, missing or swapped
    // line fails the test.
    std::vector<std::string> expected = {"INFO - Helper started", "FATAL - Crash occurred on Linux"};
    for (int i = 3; i <= 12; ++i)
        expected.push_back("ERROR -  OUT >> traffic " + std::to_string(i));
    // The traffic lines carry their own time stamp after the level.
    for (std::string& body : bodies) {
        // Takes out the second time stamp but keeps the blank after it: "ERROR - <date> <time> OUT
        // >> traffic 3" becomes "ERROR -  OUT >> traffic 3". That is why the expected lines have
        // two blanks.
        static const std::regex stamp(R"(^ERROR - \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}( OUT >> .*)$)");
        std::smatch match;
        // The match points into body, so the new text has to be complete before body is
        // overwritten; the concatenation on the right ensures that.
        if (std::regex_match(body, match, stamp))
            body = "ERROR - " + match[1].str();
    }
    EXPECT_EQ(bodies, expected);

    MinidumpReader dump;
    ASSERT_TRUE(dump.load(dumpPath)) << dump.error;
    // Only the low 16 bits hold the fixed format version; the upper ones are left to the program
    // that wrote the dump.
    EXPECT_EQ(dump.version & 0xffff, 0xa793u);
    for (std::uint32_t type : {MinidumpReader::kThreadList, MinidumpReader::kModuleList, MinidumpReader::kMemoryList,
                               MinidumpReader::kException, MinidumpReader::kSystemInfo, MinidumpReader::kLinuxCpuInfo,
                               MinidumpReader::kLinuxProcStatus, MinidumpReader::kLinuxLsbRelease,
                               MinidumpReader::kLinuxCmdLine, MinidumpReader::kLinuxAuxv, MinidumpReader::kLinuxMaps})
        EXPECT_NE(dump.stream(type), nullptr) << std::hex << type;
    // The environment must be missing as a stream. The search for the planted value further down
    // covers the whole file, as a copy could also come in with the stack.
    EXPECT_EQ(dump.stream(MinidumpReader::kLinuxEnviron), nullptr);
    EXPECT_EQ(dump.system.architecture, 9);
    EXPECT_EQ(dump.system.platform, 0x8201u);
    EXPECT_GT(dump.system.processors, 0);
    EXPECT_NE(dump.system.version.find("Linux"), std::string::npos);
    EXPECT_NE(dump.streamBytes(MinidumpReader::kLinuxCmdLine).find(way.name), std::string::npos);

    EXPECT_EQ(dump.exception.code, static_cast<std::uint32_t>(way.signal));
    // The helper starts no threads of its own in these four ways, so the one entry has to be the
    // thread that faulted.
    ASSERT_EQ(dump.threads.size(), 1u);
    const MinidumpReader::Thread& thread = dump.threads.front();
    EXPECT_EQ(dump.exception.threadId, thread.id);
    EXPECT_EQ(thread.contextFlags & 0x00100000u, 0x00100000u);
    ASSERT_EQ(dump.memory.size(), 1u);
    // A debugger can only unwind if the bytes at the stack pointer are in the dump. They must be
    // reachable through the memory list and through the thread's own stack entry.
    EXPECT_TRUE(dump.memory.front().covers(thread.rsp));
    EXPECT_TRUE(thread.stack.covers(thread.rsp));
    EXPECT_LE(thread.stack.size, 64u * 1024u);

    const MinidumpReader::Module* helper = nullptr;
    for (const auto& module : dump.modules) {
        // "/crashhelper" has 12 characters. The size is tested first because a shorter name would
        // make the unsigned subtraction wrap around; the slash rules out names that merely end
        // alike.
        if (module.name.size() >= 12 && module.name.compare(module.name.size() - 12, 12, "/crashhelper") == 0)
            helper = &module;
    }
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->buildId, MinidumpReader::elfBuildId(TORVANE_CRASH_HELPER));
    // Two empty identifiers would also have compared equal above, so this check gives the
    // comparison its worth.
    EXPECT_FALSE(helper->buildId.empty());
    // abort() raises its signal from inside the C library, so for these ways the instruction
    // pointer only has to lie in some known module.
    if (way.faultInHelper) {
        EXPECT_TRUE(helper->contains(thread.rip)) << std::hex << thread.rip;
    } else {
        EXPECT_NE(dump.moduleAt(thread.rip), nullptr) << std::hex << thread.rip;
    }
    EXPECT_EQ(dump.bytes.find(kPlanted), std::string::npos);

    if (lldbAvailable()) {
        const std::string backtrace = lldbBacktrace(dumpPath);
        EXPECT_NE(backtrace.find(way.function), std::string::npos) << backtrace;
    }
}

// The function names can be searched for as they stand, because the helper declares them extern
// "C" and forbids inlining them.
INSTANTIATE_TEST_SUITE_P(Ways, CrashHandlerCrash,
                         testing::Values(Way{"segv", SIGSEGV, "crashByNullWrite", true},
                                         Way{"abort", SIGABRT, "crashByAbort", false},
                                         Way{"terminate", SIGABRT, "crashByTerminate", false},
                                         Way{"fpe", SIGFPE, "crashByDivision", true}),
                         [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

// The helper faults only after both of its threads have passed 100 rounds, so the handler has to
// work while the log and the traffic are in use.
TEST(CrashHandler, ACrashWhileOtherThreadsLogAndAddTrafficStillLeavesBothFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ChildEnd end = runHelper(folder.path().toStdString(), "busy", 12);
    ASSERT_TRUE(end.signalled) << "status " << end.status;
    EXPECT_EQ(end.signal, SIGSEGV);
    const Leftovers files = leftovers(folder.path());
    ASSERT_FALSE(files.dump.empty());
    ASSERT_FALSE(files.log.empty());
    MinidumpReader dump;
    EXPECT_TRUE(dump.load(folder.path().toStdString() + "/" + files.dump)) << dump.error;

    // Whole lines only, and the crash's own lines after the last busy one.
    const auto logLines = lines(readFile(folder.path().toStdString() + "/" + files.log));
    // The line count stands for "not found"; the assertion after the loop rejects it, which also
    // keeps the subtractions below from wrapping.
    std::size_t fatal = logLines.size();
    for (std::size_t i = 0; i < logLines.size(); ++i) {
        EXPECT_EQ(lineBody(logLines[i]).rfind("MALFORMED", 0), std::string::npos) << logLines[i];
        if (lineBody(logLines[i]) == "FATAL - Crash occurred on Linux")
            fatal = i;
    }
    ASSERT_LT(fatal, logLines.size());
    // At most the ring's lines: a slot another thread was writing at the
    // moment of the crash is left out rather than copied half-written.
    EXPECT_LE(logLines.size() - fatal - 1, ConnectionLogger::kMaxLines);
    // With 215 lines and the crash line at index 205, 215 - 205 - 1 = 9 lines follow it.
    EXPECT_GE(logLines.size() - fatal - 1, 1u);
    // Traffic is logged as ERROR and the busy thread writes INFO, so a busy line that slipped in
    // behind the crash line would fail here.
    for (std::size_t i = fatal + 1; i < logLines.size(); ++i)
        EXPECT_NE(logLines[i].find(" ERROR - "), std::string::npos) << logLines[i];
}

TEST(CrashHandler, WithoutTrafficTheMovedLogEndsWithTheCrashLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ChildEnd end = runHelper(folder.path().toStdString(), "segv", 0);
    ASSERT_TRUE(end.signalled);
    const Leftovers files = leftovers(folder.path());
    ASSERT_FALSE(files.log.empty());
    const auto logLines = lines(readFile(folder.path().toStdString() + "/" + files.log));
    // The two lines are the helper's start message and the crash line; no empty traffic section is
    // added.
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(lineBody(logLines.back()), "FATAL - Crash occurred on Linux");
}

// Does nothing, as only its address is compared.
void markerHandler(int)
{
}

TEST(CrashHandler, DeletingTheHandlerPutsTheEarlierActionsBack)
{
    // The marker goes in before the handler is created, so it is the earlier action that must come
    // back. The actions the test process had before are kept in saved and restored at the end.
    struct sigaction marker {};
    marker.sa_handler = &markerHandler;
    sigemptyset(&marker.sa_mask);
    struct sigaction saved[2]{};
    ASSERT_EQ(::sigaction(SIGSEGV, &marker, &saved[0]), 0);
    ASSERT_EQ(::sigaction(SIGABRT, &marker, &saved[1]), 0);

    QTemporaryDir folder;
    vantrel::DebugLogger logger;
    ConnectionLogger connection;
    CrashHandler* handler = CrashHandler::create(&logger, &connection, folder.path().toStdString());
    ASSERT_NE(handler, nullptr);
    // One handler per process.
    EXPECT_EQ(CrashHandler::create(&logger, &connection, folder.path().toStdString()), nullptr);
    // With a null new action, sigaction only reads the current one.
    struct sigaction during {};
    ::sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_handler, &markerHandler);
    // The handler must run on an alternate stack, otherwise a fault caused by stack overflow would
    // leave it no room to run.
    EXPECT_TRUE(during.sa_flags & SA_ONSTACK);
    delete handler;

    for (int signal : {SIGSEGV, SIGABRT}) {
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, &markerHandler) << signal;
    }
    ::sigaction(SIGSEGV, &saved[0], nullptr);
    ::sigaction(SIGABRT, &saved[1], nullptr);
}

TEST(CrashHandler, OnCrashOutsideACrashMovesTheLogWithTheTraffic)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    vantrel::DebugLogger logger;
    logger.open(path + "/trace.log");
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "before");
    ConnectionLogger connection;
    connection.onDataSent({'A', 'T', 'Z', '\r'});
    connection.onDataReceived({'E', 'L', 'M', '\x1b', '>'});
    CrashHandler* handler = CrashHandler::create(&logger, &connection, path);
    ASSERT_NE(handler, nullptr);

    // No x.dmp is ever created: the path only decides the log's new name, here x.dmp.log.
    EXPECT_TRUE(handler->onCrash(path + "/x.dmp"));
    EXPECT_EQ(fileMode(path + "/trace.log"), 0u);
    EXPECT_EQ(fileMode(path + "/x.dmp.log"), 0600u);
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "after");
    const auto logLines = lines(readFile(path + "/x.dmp.log"));
    // One line from the logger and two of traffic. The message logged after the move is not among
    // them, and neither is a crash line, so onCrash itself does not write one.
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_EQ(lineBody(logLines[0]), "INFO - before");
    EXPECT_NE(logLines[1].find(" ERROR - "), std::string::npos);
    EXPECT_NE(logLines[1].find(" OUT >> ATZ"), std::string::npos);
    // Bytes of the adapter are escaped like any text from outside.
    EXPECT_NE(logLines[2].find(R"( IN << ELM\x1b)"), std::string::npos) << logLines[2];

    // Nothing left to move.
    EXPECT_FALSE(handler->onCrash(path + "/y.dmp"));
    // The first handler has to go before the next create, which would otherwise return null.
    delete handler;

    // A logger that was never opened has nothing to move.
    vantrel::DebugLogger unopened;
    CrashHandler* second = CrashHandler::create(&unopened, &connection, path);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->onCrash(path + "/z.dmp"));
    delete second;
}

} // namespace
} // namespace torvane
