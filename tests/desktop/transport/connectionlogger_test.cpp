/*
 * Feeds ConnectionLogger sent and received byte blocks and checks the text lines it keeps, under a
 * fixed clock and a fixed time zone. Each test reads the log in two ways, through lines() and
 * through copyLinesSignalSafe() by way of safeCopy(), and expects both to agree. The last test
 * runs two writers against the second reader. The clock value is a global shared by the tests, and
 * the fixture resets it before each one.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "transport/connectionlogger.h"

using torvane::ConnectionLogger;

namespace {

std::atomic<std::time_t> g_now{0};

std::time_t fixedClock()
{
    return g_now.load();
}

std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Two hours east of UTC, no daylight saving: local time is fixed.
class ConnectionLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string because the setenv below may invalidate the pointer
        // that getenv returned.
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_tz = tz;
        // POSIX counts the offset westwards, so -2 means two hours east: 12:07:09 UTC is logged as
        // 14:07:09.
        setenv("TZ", "XYZ-2", 1);
        tzset();
        g_now = 1709640429; // 2024-03-05 12:07:09 UTC
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one, so that TearDown restores exactly what was there.
    bool m_hadTz = false;
    std::string m_tz;
};

std::vector<std::string> safeCopy(const ConnectionLogger& logger)
{
    // The buffer is static and keeps old lines between calls, so only the first n entries count.
    // Only one thread may call this at a time.
    static std::array<ConnectionLogger::LineCopy, ConnectionLogger::kMaxLines> copies;
    std::size_t n = logger.copyLinesSignalSafe(copies);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(copies[i].text, copies[i].length);
    return out;
}

} // namespace

TEST_F(ConnectionLoggerTest, FormatsOneLinePerReport)
{
    ConnectionLogger logger(&fixedClock);
    EXPECT_TRUE(logger.lines().empty());
    EXPECT_TRUE(safeCopy(logger).empty());

    logger.onDataSent(bytes("010C\r"));
    logger.onDataReceived(bytes("41 0C 1A F8\r\r"));
    g_now = 1262300399; // 2009-12-31 22:59:59 UTC: 2010-01-01 00:59:59 here
    logger.onDataReceived(bytes("\r\n>"));
    // The explicit length carries the embedded NUL. Received data loses NUL, '>' and line breaks,
    // while sent data loses only the line break: "AT\nZ>\0" gives 19 stamp, 8 direction and 5
    // payload characters, 32 in all.
    logger.onDataReceived(bytes(std::string("A\0B>C\nD\x01\xff\x7f", 10)));
    logger.onDataSent(bytes(std::string("AT\nZ>\0", 6)));

    const std::vector<std::string> expected = {
        "2024-03-05 14:07:09 OUT >> 010C",
        "2024-03-05 14:07:09 IN << 41 0C 1A F8",
        "2010-01-01 00:59:59 IN << ",
        std::string("2010-01-01 00:59:59 IN << ABCD\x01\xff\x7f"),
        std::string("2010-01-01 00:59:59 OUT >> ATZ>\0", 32),
    };
    auto lines = logger.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);
    EXPECT_EQ(safeCopy(logger), expected);
}

TEST_F(ConnectionLoggerTest, KeepsTheTenNewestLinesAndCutsLongOnes)
{
    ConnectionLogger logger(&fixedClock);
    for (int i = 1; i <= 11; ++i)
        logger.onDataSent(bytes(std::to_string(i)));
    auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "2024-03-05 14:07:09 OUT >> 2");
    EXPECT_EQ(lines.back(), "2024-03-05 14:07:09 OUT >> 11");
    EXPECT_EQ(safeCopy(logger), std::vector<std::string>(lines.begin(), lines.end()));

    // The capacity covers the whole line, stamp included, so the payload is what gets cut.
    logger.onDataReceived(std::vector<uint8_t>(5000, 'x'));
    lines = logger.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.back().size(), ConnectionLogger::kLineCapacity);
    EXPECT_EQ(lines.back().substr(0, 27), "2024-03-05 14:07:09 IN << x");
    EXPECT_EQ(safeCopy(logger).back(), lines.back());
}

TEST_F(ConnectionLoggerTest, SignalSafeReaderNeverSeesATornLine)
{
    ConnectionLogger logger(&fixedClock);
    std::atomic<int> finished{0};
    std::atomic<bool> reading{false};
    // Each writer fills its lines with one letter; a torn or mixed line
    // would show two letters, or a length that does not fit its letter.
    auto writer = [&](char letter, bool sent) {
        // The writers start once the reader reads, so the two overlap even
        // when the reader's thread is scheduled late.
        while (!reading)
            std::this_thread::yield();
        for (int i = 0; i < 3000; ++i) {
            // Lengths run from 40 to 939 for 'a' and from 7 to 36 for 'b', so short lines keep
            // replacing long ones and leftovers would show.
            std::vector<uint8_t> data(static_cast<std::size_t>(letter == 'a' ? 40 + i % 900 : 7 + i % 30), letter);
            if (sent)
                logger.onDataSent(data);
            else
                logger.onDataReceived(data);
        }
        ++finished;
    };
    std::thread first(writer, 'a', true);
    std::thread second(writer, 'b', false);
    int reads = 0;
    int lines = 0;
    auto check = [](const std::string& line) {
        const std::string stamp = "2024-03-05 14:07:09";
        ASSERT_EQ(line.substr(0, stamp.size()), stamp);
        std::string rest = line.substr(stamp.size());
        bool sent = rest.rfind(" OUT >> ", 0) == 0;
        bool received = rest.rfind(" IN << ", 0) == 0;
        ASSERT_TRUE(sent || received) << line;
        std::string payload = rest.substr(sent ? 8 : 7);
        ASSERT_FALSE(payload.empty());
        char letter = sent ? 'a' : 'b';
        ASSERT_EQ(payload.find_first_not_of(letter), std::string::npos) << line;
    };
    // The body runs before the test of finished, because the writers wait for reading to be set.
    do {
        reading = true;
        auto copy = safeCopy(logger);
        ++reads;
        lines += static_cast<int>(copy.size());
        for (const auto& line : copy)
            check(line);
    } while (finished < 2);
    first.join();
    second.join();
    // With both writers joined nothing changes any more, so the two readers can be compared
    // directly.
    auto final = safeCopy(logger);
    EXPECT_EQ(final.size(), 10u);
    lines += static_cast<int>(final.size());
    auto copy = logger.lines();
    EXPECT_EQ(final, std::vector<std::string>(copy.begin(), copy.end()));
    EXPECT_GT(lines, 0);
    EXPECT_GT(reads, 0);
}
