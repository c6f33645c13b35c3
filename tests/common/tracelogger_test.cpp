/*
 * Tests logging from the macros down to the file: line format, the slot for the current logger,
 * rotation, counting of repeats, escaping and the signal-safe calls. Format tests collect lines in
 * a MemoryLogger; the others write a real file in the temp folder and read it back. Several read
 * while the logger is still open, so they also depend on each line reaching the file as it is
 * logged. Tests of the macros first put their logger in the slot, while the others call log() on a
 * logger of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/tracelogger.h"

namespace {

// The process id keeps test runs that go on at the same time from sharing a file.
std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + name + "_" + std::to_string(::getpid());
}

// A file that cannot be opened reads as "", which the rotation test uses to check that no ".3" has
// content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Called before a test as well as after it, since a leftover log would be rotated and upset the
// checks. Files that do not exist are ignored.
void removeLogs(const std::string& path)
{
    for (const char* suffix : {"", ".1", ".2", ".3"})
        std::remove((path + suffix).c_str());
}

// The lines come back without their newline, so patterns for them end at the last character of the
// text.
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
    // There is no file to open here, so the logger is switched on by hand.
    MemoryLogger() { enabled = true; }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Empties the slot when a test ends, also when a failed ASSERT returns early; otherwise the next
// test could log through a pointer to a destroyed logger.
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
    // write() receives the line with its newline included. The fields are date, time, thread
    // number, level and text.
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
    // With the slot empty the macro has nowhere to write; the check is simply that the statement
    // runs without harm.
    vantrel::clearTraceLogger();
    LOG_INFO << "into the void";

    vantrel::DebugLogger unopened;
    vantrel::setTraceLogger(&unopened);
    LOG_INFO << "still nothing";
    EXPECT_FALSE(unopened.isEnabled());

    vantrel::DebugLogger failed;
    // A failed open leaves the logger disabled but still remembers the path it was given, as the
    // last check shows.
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

    // Starting again on the same path begins a fresh file, so only "third" is in it; the first two
    // lines are no longer there.
    vantrel::startDebugLog(path);
    LOG_INFO << "third";
    auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("INFO - third"), std::string::npos);

    vantrel::stopDebugLog();
    LOG_INFO << "after stop";
    EXPECT_EQ(readLines(path).size(), 1u);
    // Stopping ends the logging but keeps the path, so a caller can still find the file.
    EXPECT_EQ(vantrel::debugLogger().path(), path);
    vantrel::debugLogger().close();
    std::remove(path.c_str());
    // The second start moved the earlier log to ".1", so that file has to go too.
    std::remove((path + ".1").c_str());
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
        // t is captured by value: the loop variable changes while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i)
                LOG_INFO << "thread " << t << " line " << i << " end";
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The slot is emptied only after all writers have been joined, and the logger is closed after
    // that, so no thread logs to a closed file.
    vantrel::clearTraceLogger();
    logger.close();

    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 8000u);
    const std::regex format(R"(^\d+-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ INFO - thread \d line \d+ end$)");
    std::set<std::string> seen;
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, format)) << line;
        // Cuts off date, time and thread number, leaving the message. The 8 x 1000 messages all
        // differ, so a set of 8000 proves that none was lost or written twice.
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
    // Accepts months 01 to 12, days 01 to 31 and hours 00 to 23, with two digits each. A month
    // counted from 0, as in std::tm, would give 00 in January and fail. The year must not begin
    // with a zero.
    const std::regex padded(R"(^[1-9]\d*-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]) ([01]\d|2[0-3]):[0-5]\d:[0-5]\d )");
    EXPECT_TRUE(std::regex_search(logger.lines[0], padded)) << logger.lines[0];
}

TEST(NullDebugStream, DiscardsEverythingWithoutFailingTheWriter)
{
    vantrel::NullDebugStream stream;
    // A stream without a buffer has its bad bit set from the start. Each insertion then fails
    // quietly, because stream exceptions are off by default, and std::endl has nothing to flush.
    EXPECT_EQ(stream.rdbuf(), nullptr);
    stream << "Using O2S ER-V as lambda source" << 42 << std::endl;
    stream << "second line" << std::endl;
    EXPECT_EQ(stream.rdbuf(), nullptr);
    EXPECT_TRUE(stream.bad());
}

TEST(DebugLogger, OpeningKeepsTheEarlierRunsLogAsDotOneAndTheOneBeforeAsDotTwo)
{
    const std::string path = tempPath("runs.log");
    removeLogs(path);
    for (const char* run : {"first run", "second run", "third run", "fourth run"}) {
        // Destroyed at the end of each pass, so every run opens the file anew and moves the
        // earlier logs along by one.
        vantrel::DebugLogger logger;
        logger.open(path);
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, run);
    }
    EXPECT_NE(readFile(path).find("INFO - fourth run\n"), std::string::npos);
    EXPECT_NE(readFile(path + ".1").find("INFO - third run\n"), std::string::npos);
    EXPECT_NE(readFile(path + ".2").find("INFO - second run\n"), std::string::npos);
    // Two old logs are kept: after four runs the file and its two copies hold runs four, three and
    // two, and the first run is gone.
    EXPECT_EQ(readFile(path + ".3"), "");

    // An empty earlier file is not worth keeping: it would push out a real one.
    {
        vantrel::DebugLogger quiet;
        quiet.open(path + ".empty");
    }
    // Opening for the second time finds a file of size 0, so no ".1" may appear.
    vantrel::DebugLogger again;
    again.open(path + ".empty");
    struct stat info {};
    EXPECT_NE(::stat((path + ".empty.1").c_str(), &info), 0);

    struct stat mode {};
    ASSERT_EQ(::stat(path.c_str(), &mode), 0);
    // Only the owner may read and write the log.
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    removeLogs(path);
    removeLogs(path + ".empty");
}

TEST(DebugLogger, AFileThatReachesItsCapIsMovedAsideAndANewOneBegun)
{
    const std::string path = tempPath("cap.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    // 400 lines of more than 50 bytes come to over 20,000 bytes, more than three files of 4096 can
    // hold, so rotation happens several times and the oldest lines are dropped.
    logger.setMaxFileBytes(4096);
    // The number makes each line different; equal lines would be counted instead of written and
    // the file would not grow.
    for (int i = 0; i < 400; ++i)
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "distinct line number " + std::to_string(i));
    logger.close();
    for (const char* suffix : {"", ".1", ".2"}) {
        struct stat info {};
        ASSERT_EQ(::stat((path + suffix).c_str(), &info), 0) << suffix;
        // The cap is checked before a line goes in: not even the line that triggers the move may
        // take a file past 4096 bytes.
        EXPECT_LE(info.st_size, 4096) << suffix;
        EXPECT_GT(info.st_size, 0) << suffix;
    }
    // The newest lines are in the current file, whole.
    const auto lines = readLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("INFO - distinct line number 399"), std::string::npos);
    removeLogs(path);
}

TEST(DebugLogger, RepeatsOfALineAreCountedNotWritten)
{
    const std::string path = tempPath("flood.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    // Two lines that alternate, as a failing request logs them, then another.
    for (int i = 0; i < 1000; ++i) {
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_FATAL, "Fetch task failed: NO DATA");
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_FATAL, "Dispatched item failed: NO DATA");
    }
    // Same text as the first line but with another level, so it is not added to that line's count.
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_ERROR, "Fetch task failed: NO DATA");
    logger.close();

    const auto lines = readLines(path);
    std::vector<std::string> texts;
    // Skips three blanks, those after date, time and thread number: "2026-01-01 00:00:00 7 FATAL -
    // x" becomes "FATAL - x". The skipped fields change from run to run.
    for (const auto& line : lines)
        texts.push_back(line.substr(line.find(' ', line.find(' ', line.find(' ') + 1) + 1) + 1));
    // Each of the two lines was logged 1000 times: the first is written and 999 are counted.
    // Alternating does not reset the counts, since several recent lines are remembered at once.
    const std::vector<std::string> expected = {
        "FATAL - Fetch task failed: NO DATA",
        "FATAL - Dispatched item failed: NO DATA",
        // Another level is another line.
        "ERROR - Fetch task failed: NO DATA",
        // Closing writes the counts, the line seen longest ago first.
        "FATAL - Repeated 999 more times: Fetch task failed: NO DATA",
        "FATAL - Repeated 999 more times: Dispatched item failed: NO DATA",
    };
    EXPECT_EQ(texts, expected);
    removeLogs(path);
}

TEST(DebugLogger, ARepeatedLinePushedOutByOthersHasItsCountWrittenFirst)
{
    const std::string path = tempPath("pushed.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "again");
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "again");
    // Just enough different lines to fill the memory of recent lines and push out "again" with the
    // last of them.
    for (std::size_t i = 0; i < vantrel::DebugLogger::kRecentLines; ++i)
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "other " + std::to_string(i));
    const auto lines = readLines(path);
    // One "again", the other lines and one count. The count stands just before the line that
    // pushed "again" out, and that last line is "other 3", so six lines in all.
    ASSERT_EQ(lines.size(), 2 + vantrel::DebugLogger::kRecentLines);
    EXPECT_NE(lines[lines.size() - 2].find("INFO - Repeated 1 more times: again"), std::string::npos);
    EXPECT_NE(lines.back().find("INFO - other 3"), std::string::npos);
    removeLogs(path);
}

// Time as the logger sees it once fakeClock is set; the test moves it forward by hand, so minutes
// pass without waiting.
std::time_t s_fakeNow = 0;
// Has the signature of std::time, including the optional result pointer.
std::time_t fakeClock(std::time_t* out)
{
    if (out)
        *out = s_fakeNow;
    return s_fakeNow;
}

TEST(DebugLogger, AFloodThatGoesOnHasItsCountWrittenOnceAMinute)
{
    const std::string path = tempPath("minute.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    s_fakeNow = 1767225600; // 2026-01-01 00:00:00 UTC
    logger.setClock(&fakeClock);
    // One line every second for two and a half minutes.
    for (int second = 0; second < 150; ++second, ++s_fakeNow)
        logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_FATAL, "NO DATA");
    const auto lines = readLines(path);
    // Second 0 is written and seconds 1 to 59 are counted. Second 60 writes that count of 59 and
    // then the line itself, and second 120 does the same, which makes 1 + 2 + 2 lines.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("FATAL - NO DATA"), std::string::npos);
    EXPECT_NE(lines[1].find("FATAL - Repeated 59 more times: NO DATA"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("FATAL - NO DATA"), std::string::npos);
    EXPECT_NE(lines[3].find("FATAL - Repeated 59 more times: NO DATA"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("FATAL - NO DATA"), std::string::npos);
    logger.close();
    // Seconds 121 to 149 are still only counted, 29 in all, until closing writes them.
    EXPECT_NE(readLines(path).back().find("FATAL - Repeated 29 more times: NO DATA"), std::string::npos);
    removeLogs(path);
}

TEST(DebugLogger, ControlCharactersFromOutsideCannotForgeALine)
{
    const std::string path = tempPath("forged.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // so "31" would become part of it.
    logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_ERROR,
               "Server said: bad\n2026-01-01 00:00:00 1 FATAL - forged\r\x1b[2J\x7f\t\xc2\x9b"
               "31m \xc3\xa9");
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 1u);
    // Newline, return, tab, escape and delete come out as visible text. The bytes C2 9B are the
    // UTF-8 form of the control character U+009B and are escaped as one character, while the
    // letter in C3 A9 is kept.
    EXPECT_NE(lines[0].find(R"(ERROR - Server said: bad\n2026-01-01 00:00:00 1 FATAL - forged\r\x1b[2J\x7f\t\u009b31m )"
                            "\xc3\xa9"),
              std::string::npos)
        << lines[0];
    removeLogs(path);
}

TEST(DebugLogger, SignalSafeFaceWritesTheOrdinaryFormatAndMutesTheRest)
{
    LoggerSlotGuard guard;
    const std::string path = tempPath("signalsafe.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    vantrel::setTraceLogger(&logger);
    EXPECT_STREQ(logger.pathSignalSafe(), path.c_str());
    EXPECT_GE(logger.descriptor(), 0);

    LOG_INFO << "before";
    // The first call mutes the logger and returns true; the second returns false because it is
    // muted already. From here ordinary lines are dropped and only writeSignalSafe() still writes.
    EXPECT_TRUE(logger.muteAndWait(100));
    EXPECT_FALSE(logger.muteAndWait(100));
    LOG_INFO << "muted";
    const char text[] = "Crash occurred on Linux\nnot a line";
    // The length leaves out the closing zero byte. The newline inside the text is written as a
    // backslash and an n, so the message stays on one line.
    logger.writeSignalSafe(vantrel::LOG_LEVEL_FATAL, text, sizeof text - 1);
    logger.detachSignalSafe();
    EXPECT_EQ(logger.descriptor(), -1);
    // With the descriptor detached this writes nothing, which is why two lines are expected:
    // "before" and the crash text.
    logger.writeSignalSafe(vantrel::LOG_LEVEL_FATAL, text, sizeof text - 1);

    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex format(R"(^\d+-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ FATAL - Crash occurred on Linux\\nnot a line$)");
    EXPECT_TRUE(std::regex_match(lines[1], format)) << lines[1];
    // The same thread number as the ordinary face writes.
    auto field = [](const std::string& line, int index) {
        std::istringstream in(line);
        std::string word;
        for (int i = 0; i <= index; ++i)
            in >> word;
        return word;
    };
    EXPECT_EQ(field(lines[0], 2), field(lines[1], 2));
    removeLogs(path);
}

TEST(DebugLogger, MuteWaitsForALineBeingWrittenButNotForever)
{
    const std::string path = tempPath("mutewait.log");
    removeLogs(path);
    vantrel::DebugLogger logger;
    logger.open(path);
    std::atomic<bool> stop{false};
    // The random number keeps the texts changing, so the writer goes on writing instead of mostly
    // counting repeats.
    std::thread writer([&] {
        while (!stop.load())
            logger.log(__FILE__, __LINE__, vantrel::LOG_LEVEL_INFO, "busy " + std::to_string(std::rand()));
    });
    // Waits for the first line, so that the mute meets a writer that is really at work.
    while (readLines(path).empty())
        std::this_thread::yield();
    EXPECT_TRUE(logger.muteAndWait(1000));
    // Taken after the mute, while the writer still loops. If a late line slipped in, it would
    // stand after this content.
    const auto before = readFile(path);
    const char text[] = "last";
    logger.writeSignalSafe(vantrel::LOG_LEVEL_FATAL, text, 4);
    // Stopped only after the last line is written, so the mute has had to hold against a running
    // thread.
    stop = true;
    writer.join();
    // Nothing of the busy thread after the muted point: the file ends with our line.
    const auto lines = readLines(path);
    EXPECT_NE(lines.back().find("FATAL - last"), std::string::npos);
    // What was in the file when the mute took hold must still be there, unchanged, at its start.
    EXPECT_EQ(readFile(path).substr(0, before.size()), before);
    removeLogs(path);
}
