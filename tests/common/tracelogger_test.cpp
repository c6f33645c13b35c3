#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/tracelogger.h"

namespace {

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + name + "_" + std::to_string(::getpid());
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MemoryLogger : public vantrel::TraceLogger {
public:
    MemoryLogger() { enabled = true; }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

struct LoggerSlotGuard {
    ~LoggerSlotGuard() { vantrel::clearTraceLogger(); }
};

} // namespace

TEST(TraceLogger, LineFormatHasDateTimeThreadLevelAndText)
{
    LoggerSlotGuard guard;
    MemoryLogger logger;
    vantrel::setTraceLogger(&logger);
    LOG_DEBUG << "zero";
    LOG_INFO << "value " << 42;
    LOG_ERROR << "bad";
    LOG_FATAL << "worse";
    ASSERT_EQ(logger.lines.size(), 4u);
    const std::regex format(R"(^\d+-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ (DEBUG|INFO|ERROR|FATAL) - .*\n$)");
    for (const auto& line : logger.lines)
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    EXPECT_NE(logger.lines[0].find(" DEBUG - zero\n"), std::string::npos);
    EXPECT_NE(logger.lines[1].find(" INFO - value 42\n"), std::string::npos);
    EXPECT_NE(logger.lines[2].find(" ERROR - bad\n"), std::string::npos);
    EXPECT_NE(logger.lines[3].find(" FATAL - worse\n"), std::string::npos);
}

TEST(TraceLogger, NoLoggerOrDisabledLoggerWritesNothing)
{
    LoggerSlotGuard guard;
    vantrel::clearTraceLogger();
    LOG_INFO << "into the void";

    vantrel::DebugLogger unopened;
    vantrel::setTraceLogger(&unopened);
    LOG_INFO << "still nothing";
    EXPECT_FALSE(unopened.isEnabled());

    vantrel::DebugLogger failed;
    failed.open("/nonexistent-folder/cannot/open.log");
    vantrel::setTraceLogger(&failed);
    LOG_INFO << "nothing either";
    EXPECT_FALSE(failed.isEnabled());
    EXPECT_EQ(failed.path(), "/nonexistent-folder/cannot/open.log");
}

TEST(TraceLogger, ReopenTruncatesAndStopLeavesFileQuiet)
{
    LoggerSlotGuard guard;
    const std::string path = tempPath("reopen.log");
    vantrel::startDebugLog(path);
    LOG_INFO << "first";
    LOG_INFO << "second";
    EXPECT_EQ(readLines(path).size(), 2u);

    vantrel::startDebugLog(path);
    LOG_INFO << "third";
    auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("INFO - third"), std::string::npos);

    vantrel::stopDebugLog();
    LOG_INFO << "after stop";
    EXPECT_EQ(readLines(path).size(), 1u);
    EXPECT_EQ(vantrel::debugLogger().path(), path);
    vantrel::debugLogger().close();
    std::remove(path.c_str());
}

TEST(TraceLogger, ConcurrentWritersKeepWholeLines)
{
    LoggerSlotGuard guard;
    const std::string path = tempPath("threads.log");
    vantrel::DebugLogger logger;
    logger.open(path);
    vantrel::setTraceLogger(&logger);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i)
                LOG_INFO << "thread " << t << " line " << i << " end";
        });
    }
    for (auto& thread : threads)
        thread.join();
    vantrel::clearTraceLogger();
    logger.close();

    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 8000u);
    const std::regex format(R"(^\d+-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ INFO - thread \d line \d+ end$)");
    std::set<std::string> seen;
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, format)) << line;
        seen.insert(line.substr(line.find(" - ")));
    }
    EXPECT_EQ(seen.size(), 8000u);
    std::remove(path.c_str());
}

TEST(TraceLogger, FieldsBelowTenArePaddedYearIsNot)
{
    // The date fields come from the clock; check the padding rule on the
    // formatted line through a fixed time zone and a fresh line.
    LoggerSlotGuard guard;
    MemoryLogger logger;
    vantrel::setTraceLogger(&logger);
    LOG_INFO << "x";
    ASSERT_EQ(logger.lines.size(), 1u);
    const std::regex padded(R"(^[1-9]\d*-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]) ([01]\d|2[0-3]):[0-5]\d:[0-5]\d )");
    EXPECT_TRUE(std::regex_search(logger.lines[0], padded)) << logger.lines[0];
}

TEST(NullDebugStream, DiscardsEverythingWithoutFailingTheWriter)
{
    vantrel::NullDebugStream stream;
    EXPECT_EQ(stream.rdbuf(), nullptr);
    stream << "Using O2S ER-V as lambda source" << 42 << std::endl;
    stream << "second line" << std::endl;
    EXPECT_EQ(stream.rdbuf(), nullptr);
    EXPECT_TRUE(stream.bad());
}
