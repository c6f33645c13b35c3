#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "obd/link/elmtransport.h"
#include "scriptedadapter.h"

using namespace obd;
using elmtest::logged;
using elmtest::ScriptedConnection;
using obd::test::LogCapture;

namespace {

std::string text(const ByteVector& v)
{
    return std::string(v.begin(), v.end());
}

ByteVector bytes(const std::string& s)
{
    return ByteVector(s.begin(), s.end());
}

struct TransportFixture : ::testing::Test {
    obd::test::ScopedVirtualClock virtualTime;
    obd::test::VirtualClock& clock = virtualTime.clock();
    LogCapture log;
    std::shared_ptr<ScriptedConnection> pipe = std::make_shared<ScriptedConnection>(&clock);
    ElmTransport transport{pipe};

    void SetUp() override { pipe->setDelimiter('>'); }
};

} // namespace

TEST_F(TransportFixture, SilentPipeIsAskedInSlicesOfAtMost250Ms)
{
    struct Row {
        uint32_t timeout;
        std::vector<long> slices;
        TransactionResult result;
    };
    const Row rows[] = {
        {1000, {250, 250, 250, 250}, TR_TIMEOUT},
        {600, {250, 250, 100}, TR_TIMEOUT},
        {250, {250}, TR_TIMEOUT},
        {1, {1}, TR_TIMEOUT},
        {0, {0}, TR_FAILURE},
    };
    for (const Row& row : rows) {
        pipe->waits.clear();
        const uint32_t start = clock.tickMs();
        ByteVector answer;
        EXPECT_EQ(transport.receive(answer, row.timeout), row.result) << row.timeout;
        EXPECT_EQ(pipe->waits, row.slices) << row.timeout;
        EXPECT_EQ(clock.tickMs() - start, row.timeout);
        EXPECT_TRUE(answer.empty());
    }
    EXPECT_TRUE(logged(log, "Failed to receive data", vantrel::LOG_LEVEL_ERROR));
}

TEST_F(TransportFixture, ZeroTimeoutTakesAWaitingMessage)
{
    pipe->arrive("41 00 BE 3F B8 13\r\r>");
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 0), TR_SUCCESS);
    EXPECT_EQ(text(answer), "41 00 BE 3F B8 13");
    EXPECT_FALSE(logged(log, "Failed to receive data"));
}

TEST_F(TransportFixture, WaitEndsWhenTheClockPassesTheDeadline)
{
    // A pipe whose empty waits take twice as long on the library's clock.
    pipe->clockRate = 2;
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 1000), TR_TIMEOUT);
    EXPECT_EQ(pipe->waits, (std::vector<long>{250, 250}));
}

TEST_F(TransportFixture, AnswersAreCleanedAndOneMessageIsOneAnswer)
{
    struct Row {
        std::string message;
        std::string plain;
        std::string lines;
        TransactionResult result;
    };
    const Row rows[] = {
        {std::string(1, '\0') + "SEARCHING...\r7E8 06 41 00\r\n7E9 06 41 00\r\r",
         "SEARCHING...7E8 06 41 007E9 06 41 00", "SEARCHING...\n7E8 06 41 00\n7E9 06 41 00", TR_SUCCESS},
        {"\r\n41 0C 1A F8\r\n", "41 0C 1A F8", "41 0C 1A F8", TR_SUCCESS},
        {"\r\r\n", "", "", TR_TIMEOUT},
        {"?\r\r", "", "", TR_TIMEOUT},
    };
    for (const Row& row : rows) {
        for (bool lines : {false, true}) {
            pipe->arrive(row.message + ">");
            pipe->arrive("NEXT>");
            pipe->waits.clear();
            ByteVector answer;
            EXPECT_EQ(transport.receive(answer, 1000, lines), row.result);
            EXPECT_EQ(text(answer), lines ? row.lines : row.plain);
            // One message was taken, even when nothing was left of it.
            EXPECT_EQ(pipe->waits.size(), 1u);
            EXPECT_EQ(pipe->pending(), "NEXT>");
            ByteVector next;
            transport.receive(next, 0);
        }
    }
}

TEST_F(TransportFixture, SendDiscardsALateAnswerAndAppendsCr)
{
    pipe->arrive("41 00 BE 3F B8 13\r\r>");
    pipe->arrive("NO DATA\r\r>");
    pipe->on("010C", "41 0C 1A F8\r\r>");
    ASSERT_TRUE(transport.send(bytes("010C")));
    EXPECT_EQ(pipe->raw, (std::vector<std::string>{"010C\r"}));
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 1000), TR_SUCCESS);
    EXPECT_EQ(text(answer), "41 0C 1A F8");
}

TEST_F(TransportFixture, AnswerOwedAfterATimeOutIsWaitedForAndNeverTakenForTheNextCommand)
{
    // The adapter takes 1.5 s over ATDP; the host gives up after 0.5 s.
    const uint32_t start = clock.tickMs();
    pipe->on("ATDP", "");
    pipe->on("ATI", "ELM327 v1.5\r\r>");
    pipe->arriveAt(start + 1500, "AUTO, ISO 15765-4 (CAN 11/500)\r\r>");
    ASSERT_TRUE(transport.send(bytes("ATDP")));
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 500), TR_TIMEOUT);
    EXPECT_TRUE(transport.answerOwed());

    // The next command goes out once the late answer has come, and gets its
    // own; the late one is kept as the answer of the command before.
    ASSERT_TRUE(transport.send(bytes("ATI")));
    EXPECT_EQ(clock.tickMs() - start, 1500u);
    EXPECT_EQ(text(transport.lateAnswer().answer), "AUTO, ISO 15765-4 (CAN 11/500)");
    EXPECT_EQ(text(transport.lateAnswer().line), "ATDP");
    EXPECT_EQ(transport.lateAnswer().command + 1, transport.commandsWritten());
    EXPECT_EQ(transport.receive(answer, 500), TR_SUCCESS);
    EXPECT_EQ(text(answer), "ELM327 v1.5");
    EXPECT_FALSE(transport.answerOwed());
}

TEST_F(TransportFixture, AnswerThatNeverComesCostsTheGraceOnce)
{
    // A lost prompt, or a command the adapter never saw: nothing will come.
    pipe->on("010C", "");
    pipe->on("010D", "41 0D 32\r\r>");
    pipe->on("ATRV", "12.3V\r\r>");
    ASSERT_TRUE(transport.send(bytes("010C")));
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 1000), TR_TIMEOUT);

    pipe->waits.clear();
    uint32_t start = clock.tickMs();
    ASSERT_TRUE(transport.send(bytes("010D")));
    EXPECT_EQ(clock.tickMs() - start, ElmTransport::LATE_ANSWER_GRACE_MS);
    EXPECT_EQ(pipe->waits, (std::vector<long>{250, 250, 250, 250, 250, 250, 0}));
    EXPECT_TRUE(logged(log, "Adapter owes an answer that did not come", vantrel::LOG_LEVEL_ERROR));
    EXPECT_EQ(transport.receive(answer, 1000), TR_SUCCESS);
    EXPECT_EQ(text(answer), "41 0D 32");

    // Answered commands leave nothing owed: the next one goes out at once.
    start = clock.tickMs();
    ASSERT_TRUE(transport.send(bytes("ATRV")));
    EXPECT_EQ(clock.tickMs(), start);
    EXPECT_EQ(pipe->sent, (std::vector<std::string>{"010C", "010D", "ATRV"}));
}

TEST_F(TransportFixture, InvalidPipeIsSkipped)
{
    pipe->valid = false;
    pipe->arrive("OK>");
    EXPECT_FALSE(transport.send(bytes("ATI")));
    EXPECT_TRUE(pipe->raw.empty());
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 1000), TR_FAILURE);
    EXPECT_TRUE(pipe->waits.empty());
    EXPECT_TRUE(logged(log, "Invalid connection -> skip", vantrel::LOG_LEVEL_ERROR));
}

TEST_F(TransportFixture, PipeInvalidatedDuringALongWaitIsNoticedWithinOneSlice)
{
    pipe->invalidAfterChecks = 3;
    ByteVector answer;
    EXPECT_EQ(transport.receive(answer, 10000), TR_FAILURE);
    EXPECT_EQ(pipe->waits, (std::vector<long>{250, 250, 250}));
    EXPECT_TRUE(logged(log, "Invalid connection -> skip"));
}
