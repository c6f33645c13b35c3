#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// Live-data answers that differ from each other, as a moving reading does.
std::vector<std::string> Readings(const std::string& pid, int count)
{
    std::vector<std::string> replies;
    for (int n = 1; n <= count; ++n)
        replies.push_back("41 " + pid + " 00 " + (n < 16 ? "0" : "") + std::to_string(n) + "\r\r>");
    return replies;
}

// The transport as the driver sets it up once the vehicle is connected: the
// proof (ATI, answered with the identity), and a matcher that tells a live
// answer's PID. Requests go out in turn (010C, 010D), so no periodic proof
// is due: every proof written shows a doubt.
struct ProvenFixture : ::testing::Test {
    obd::test::ScopedVirtualClock virtualTime;
    obd::test::VirtualClock& clock = virtualTime.clock();
    LogCapture log;
    std::shared_ptr<ScriptedConnection> pipe;
    std::unique_ptr<ElmTransport> link;

    void SetUp() override { fresh(); }
    // A new adapter and link.
    void fresh()
    {
        pipe = std::make_shared<ScriptedConnection>(&clock);
        pipe->setDelimiter('>');
        pipe->on("ATI", "ELM327 v1.5\r\r>");
        pipe->sequence("010C", Readings("0C", 60));
        pipe->sequence("010D", Readings("0D", 60));
        link = std::make_unique<ElmTransport>(pipe);
        link->setSync(
            bytes("ATI"), [](const ByteVector& m) { return text(m).find("ELM327") != std::string::npos; }, 1);
        link->setMatcher([](const ByteVector& answer, const ByteVector& command) {
            const std::string a = text(answer);
            if (a.rfind("41 ", 0) != 0 || command.size() != 4)
                return ElmTransport::Match::Unsure;
            return a.substr(3, 2) == text(command).substr(2, 2) ? ElmTransport::Match::Answers
                                                                : ElmTransport::Match::Other;
        });
    }
    // One request and its answer ("" when it failed); whether a proof went
    // out for it.
    std::string ask(const std::string& line, bool* proven = nullptr, uint32_t timeoutMs = 1000)
    {
        const std::size_t before = pipe->sent.size();
        if (!link->send(bytes(line)))
            return "";
        ByteVector answer;
        link->receive(answer, timeoutMs, true);
        if (proven)
            *proven =
                std::find(pipe->sent.begin() + static_cast<long>(before), pipe->sent.end(), "ATI") != pipe->sent.end();
        return text(answer);
    }
    // Whether each of the next `count` requests (in turn) was proven.
    std::vector<bool> provenReads(int count)
    {
        std::vector<bool> proven;
        for (int n = 0; n < count; ++n) {
            bool was = false;
            EXPECT_FALSE(ask(n % 2 == 0 ? "010C" : "010D", &was).empty()) << n;
            proven.push_back(was);
        }
        return proven;
    }
};

} // namespace

// What comes while no command waits, and what the link makes of it: a bare
// prompt, the identity with no proof owed, a copy of an answer, another
// answer to the command just answered (a surplus, whatever command comes
// next) are evidence: the next answers are proven until three proofs in a
// row show nothing out of turn. A frame of a PID that neither the last nor
// the next request asks is passed over. Proofs, not the clock, bring trust
// back: a long quiet spell between two proofs counts for nothing.
TEST_F(ProvenFixture, EvidenceBetweenCommandsIsProvenAwayByProofsOnly)
{
    struct Row {
        const char* name;
        std::string unasked;
        bool evidence;
    };
    const Row rows[] = {
        {"a bare prompt", "\r\r>", true},
        {"the identity, no proof owed", "ELM327 v1.5\r\r>", true},
        {"a copy of the last answer", "41 0D 00 01\r\r>", true},
        {"another answer to the command just answered", "41 0D 00 07\r\r>", true},
        {"a frame of a third PID", "41 05 7B\r\r>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        EXPECT_EQ(provenReads(2), (std::vector<bool>{false, false}));
        pipe->arrive(row.unasked);
        if (!row.evidence) {
            EXPECT_EQ(provenReads(4), (std::vector<bool>(4, false)));
            continue;
        }
        // The proof right after the evidence is not clean; three after it are.
        EXPECT_EQ(provenReads(1), (std::vector<bool>{true}));
        clock.advance(20000);
        EXPECT_EQ(provenReads(4), (std::vector<bool>{true, true, true, false}));
    }
}

// Copies keep the order and spacing of what they copy: the copy of an answer
// that was proven comes with the copy of its proof's answer right behind it,
// just as the proof written for the first copy goes out. The copy is not
// taken on the strength of that: the request's own answer comes between the
// two proofs' answers, and the request is asked again.
TEST_F(ProvenFixture, ACopyWithItsProofsAnswerCopiedBehindItIsNotTaken)
{
    pipe->sequence("010C", {"41 0C 00 01\r\r>", "41 0C 00 02\r\r>", "41 0C 00 03\r\r>", "", "41 0C 00 05\r\r>"});
    for (const char* reading : {"41 0C 00 01", "41 0C 00 02", "41 0C 00 03"})
        ASSERT_EQ(ask("010C"), reading);
    const uint32_t start = clock.tickMs();
    pipe->arriveAt(start + 5, "41 0C 00 02\r\r>");
    pipe->arriveAt(start + 6, "ELM327 v1.5\r\r>");
    // The request's own answer; the proofs' answers come behind it.
    pipe->arriveAt(start + 40, "41 0C 00 04\r\r>");
    EXPECT_EQ(ask("010C"), "41 0C 00 05");
    EXPECT_TRUE(logged(log, "Answers out of turn before the proof"));
    EXPECT_EQ(ask("010C"), "41 0C 00 05");
}

// While copies come, a copy passed over beside a request's answer is
// evidence: the proof after it is not clean, and the link stays in doubt for
// as long as copies come, whatever their spacing. (Counted clean, three such
// proofs would bring trust back, and the next copy from further back than
// the last few messages would be taken for its request's answer.)
TEST_F(ProvenFixture, CopiesPassedOverBesideTheAnswersKeepTheLinkInDoubt)
{
    EXPECT_EQ(provenReads(10), std::vector<bool>(10, false));
    // A copy of an answer between commands: copies are about.
    pipe->arrive("41 0C 00 05\r\r>");
    // Each answer now comes behind a copy of an older one.
    const char* copies[] = {"41 0C 00 01", "41 0D 00 01", "41 0C 00 02", "41 0D 00 02", "41 0C 00 03", "41 0D 00 03"};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const std::string pid = n % 2 == 0 ? "0C" : "0D";
        pipe->arriveAt(clock.tickMs() + 5, std::string(copies[n]) + "\r\r>");
        bool proven = false;
        EXPECT_EQ(ask("01" + pid, &proven), "41 " + pid + " 00 0" + std::to_string(6 + n / 2));
        EXPECT_TRUE(proven);
    }
}

// Another command's answer that comes while a request waits (a frame the car
// sends unasked, or the request's own answer from an ECU that answers another
// PID) is passed over, and no proof is written while the request may still be
// running (a real ELM327 would stop it). When the request's own answer
// follows, it is taken and nothing else goes out; when the request's time
// runs out first, a proof shows what came was all: the request failed,
// answered, and the next one goes out at once.
TEST_F(ProvenFixture, NoProofIsWrittenOverARunningCommand)
{
    ASSERT_FALSE(ask("010D").empty());
    for (bool ownFollows : {true, false}) {
        SCOPED_TRACE(ownFollows ? "the own answer follows" : "nothing else comes");
        pipe->on("010C", "");
        const uint32_t start = clock.tickMs();
        pipe->arriveAt(start + 10, "41 05 7B\r\r>");
        if (ownFollows)
            pipe->arriveAt(start + 300, "41 0C 12 34\r\r>");
        const std::size_t mark = pipe->sent.size();
        bool proven = false;
        const std::string answer = ask("010C", &proven);
        EXPECT_EQ(answer, ownFollows ? "41 0C 12 34" : "");
        const std::vector<std::string> sent(pipe->sent.begin() + static_cast<long>(mark), pipe->sent.end());
        EXPECT_EQ(sent, ownFollows ? (std::vector<std::string>{"010C"}) : (std::vector<std::string>{"010C", "ATI"}));
        if (!ownFollows) {
            EXPECT_GE(clock.tickMs() - start, 1000u);
            EXPECT_TRUE(link->lastAnswered());
            EXPECT_TRUE(logged(log, "Answer of 010C was another command's"));
        }
        // Nothing is owed: the next request goes out at once.
        const uint32_t next = clock.tickMs();
        EXPECT_FALSE(ask("010D").empty());
        EXPECT_EQ(clock.tickMs(), next);
    }
}
