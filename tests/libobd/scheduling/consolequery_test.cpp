/*
 * Runs console queries against a scripted fake proxy: the typed line goes out with its case
 * unchanged, the proxy's result code comes back from update(), and the answer's text is then read
 * from response(). Input that holds line breaks is reduced to what stands before the first one,
 * and input with nothing there is refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/scheduling/consolequery.h"

using namespace obd;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

TEST(ConsoleQuery, SendsTheLineAsTypedAndKeepsTheAnswer)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->scriptText("ATRV", "12.3V");
    proxy->scriptText("atrv", "12.4V");
    proxy->scriptText("0100", "", TR_TIMEOUT);

    ConsoleQuery upper("ATRV", 1000);
    EXPECT_EQ(upper.timeout(), 1000u);
    EXPECT_EQ(upper.update(proxy), TR_SUCCESS);
    EXPECT_EQ(upper.response(), "12.3V");

    ConsoleQuery lower("atrv", 1000); // case is kept as typed
    EXPECT_EQ(lower.update(proxy), TR_SUCCESS);
    EXPECT_EQ(lower.response(), "12.4V");

    // It is the answer that is empty here, not the command: the time-out comes back as the result
    // and no text is kept.
    ConsoleQuery empty("0100", 1000);
    EXPECT_EQ(empty.update(proxy), TR_TIMEOUT);
    EXPECT_EQ(empty.response(), "");
}

TEST(ConsoleQuery, OneLineOnlyAndNeverABareReturn)
{
    LogCapture log;
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->scriptText("ATI", "ELM327 v1.5");

    // A pasted second line ("04": clear the codes) must never reach the adapter.
    ConsoleQuery pasted("ATI\r04", 1000);
    EXPECT_EQ(pasted.command(), "ATI");
    EXPECT_EQ(pasted.update(proxy), TR_SUCCESS);
    EXPECT_EQ(pasted.response(), "ELM327 v1.5");
    EXPECT_EQ(log.count("Console command cut at its first line break"), 1);

    // An empty line would make the adapter repeat its last command.
    for (const char* line : {"", "\n0100", "\r"}) {
        SCOPED_TRACE(line);
        ConsoleQuery refused(line, 1000);
        EXPECT_EQ(refused.update(proxy), TR_FAILURE);
    }
    // One log line per refusal. "\n0100" counts as empty too, since nothing stands before its
    // first break.
    EXPECT_EQ(log.count("Empty console command not sent"), 3);
    EXPECT_EQ(proxy->commands(), (std::vector<std::string>{"ATI"}));
}
