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
        pipe->on("ATDP", "ISO 15765-4 (CAN 11/500)\r\r>");
        pipe->sequence("010C", Readings("0C", 60));
        pipe->sequence("010D", Readings("0D", 60));
        link = std::make_unique<ElmTransport>(pipe);
        link->setProofs(
            {{bytes("ATI"), [](const ByteVector& m) { return text(m).find("ELM327") != std::string::npos; }, 1},
             {bytes("ATDP"), [](const ByteVector& m) { return text(m).find("ISO") != std::string::npos; }, 1}});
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
            *proven = std::any_of(pipe->sent.begin() + static_cast<long>(before), pipe->sent.end(),
                                  [](const std::string& line) { return line == "ATI" || line == "ATDP"; });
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

// What comes while no command waits, and what the link makes of it. A bare
// prompt is evidence, and a message alike to nothing seen a frame sent
// unasked: the answers after it are proven until three proofs in a row after
// the first show nothing more. A copy (the identity with no proof owed, a
// copy of the last answer) is known by its content: the answers after it,
// alike to nothing seen, need no proof. Proofs, not the clock, bring trust
// back: a long quiet spell between two proofs counts for nothing (the read
// after it is proven as a keep-alive is).
TEST_F(ProvenFixture, EvidenceBetweenCommandsIsProvenAwayByProofsOnly)
{
    struct Row {
        const char* name;
        std::string unasked;
        std::vector<bool> proven; // the reads after it (a long pause after the first)
    };
    const std::vector<bool> doubted{true, true, true, true, false};
    const std::vector<bool> known{false, true, false, false, false};
    const Row rows[] = {
        {"a bare prompt", "\r\r>", doubted},
        {"the identity, no proof owed", "ELM327 v1.5\r\r>", known},
        {"a copy of the last answer", "41 0D 00 01\r\r>", known},
        {"another answer to the command just answered", "41 0D 00 07\r\r>", doubted},
        {"a frame of a third PID", "41 05 7B\r\r>", doubted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        EXPECT_EQ(provenReads(2), (std::vector<bool>{false, false}));
        pipe->arrive(row.unasked);
        std::vector<bool> proven = provenReads(1);
        clock.advance(20000);
        const std::vector<bool> rest = provenReads(static_cast<int>(row.proven.size()) - 1);
        proven.insert(proven.end(), rest.begin(), rest.end());
        EXPECT_EQ(proven, row.proven);
    }
}

namespace {

// A reading that repeats as a real car's does: an engine at idle cycles
// through a few values, a warm coolant stays where it is.
std::vector<std::string> Repeating(const std::string& pid, const std::vector<std::string>& values, int count)
{
    std::vector<std::string> replies;
    for (int n = 0; n < count; ++n)
        replies.push_back("41 " + pid + " " + values[static_cast<std::size_t>(n) % values.size()] + "\r\r>");
    return replies;
}

struct Polled {
    int reads = 0;
    int failed = 0;
    int wrong = 0;
    int proven = 0; // reads with a proof written for them
    std::string notes;
};

} // namespace

// Every answer sent twice (the identity and the description too), 30, 100
// or 300 ms later, on an adapter that answers at once: the first copy may
// reach one read, and after it every read shows its own request's answer,
// however its reading repeats; an answer lost while copies come fails its
// read and is never stood in for by a copy. Readings that change are read at
// the clean pace (a copy is told by its content); a reading that does not
// change waits for its copy, one read per copy's delay; an idle engine's few
// values, each alike to one seen, cost a proof a read. Once the copies have
// been over for five seconds, the link reads without proofs again.
TEST_F(ProvenFixture, EveryAnswerSentTwiceIsPassedOverInItsPlace)
{
    enum class Values { Changing, Steady, Idle };
    struct Row {
        uint32_t copyMs;
        bool inTurn;
        Values values;
    };
    const Row rows[] = {
        {30, false, Values::Idle},     {100, false, Values::Idle},     {300, false, Values::Idle},
        {100, false, Values::Steady},  {100, true, Values::Steady},    {300, true, Values::Idle},
        {30, false, Values::Changing}, {300, false, Values::Changing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.copyMs) + " ms, " + (row.inTurn ? "PIDs in turn" : "one PID") + ", " +
                     (row.values == Values::Idle     ? "idle"
                      : row.values == Values::Steady ? "steady"
                                                     : "changing"));
        fresh();
        // The engine speed's readings, in turn.
        std::vector<std::string> values{"0B B8", "0B C0", "0B B8", "0B B0"};
        if (row.values == Values::Steady)
            values = {"1A F8"};
        if (row.values == Values::Changing) {
            values.clear();
            for (int v = 0; v < 8000; ++v) {
                char reading[8];
                std::snprintf(reading, sizeof(reading), "%02X %02X", v / 256, v % 256);
                values.push_back(reading);
            }
        }
        std::vector<std::string> rpm = Repeating("0C", values, 8000);
        pipe->sequence("010C", rpm);
        pipe->sequence("010D", Repeating("0D", {"32"}, 8000));
        // The engine speed's n-th answer, by the requests sent so far.
        const auto asked = [&](std::size_t upTo) {
            return static_cast<std::size_t>(
                std::count(pipe->sent.begin(), pipe->sent.begin() + static_cast<long>(upTo), std::string("010C")));
        };
        const auto ownReplies = [&](std::size_t from) {
            std::vector<std::string> own;
            for (std::size_t n = asked(from); n < asked(pipe->sent.size()); ++n)
                own.push_back(rpm[n].substr(0, rpm[n].find('\r')));
            return own;
        };
        int n = 0; // PIDs in turn across the phases
        const auto poll = [&](uint32_t forMs) {
            Polled polled;
            const uint32_t start = clock.tickMs();
            for (; clock.tickMs() - start < forMs; ++n) {
                // The host's own pace between reads.
                clock.advance(5);
                const bool speed = row.inTurn && n % 2 == 1;
                const std::size_t mark = pipe->sent.size();
                bool proven = false;
                const std::string got = ask(speed ? "010D" : "010C", &proven, 1000);
                ++polled.reads;
                polled.proven += proven ? 1 : 0;
                if (proven)
                    polled.notes +=
                        "read " + std::to_string(n) + " at " + std::to_string(clock.tickMs() - start) + " ms proven\n";
                if (got.empty()) {
                    ++polled.failed;
                    continue;
                }
                const std::vector<std::string> own = speed ? std::vector<std::string>{"41 0D 32"} : ownReplies(mark);
                if (std::find(own.begin(), own.end(), got) == own.end()) {
                    ++polled.wrong;
                    polled.notes += "read " + std::to_string(n) + " at " + std::to_string(clock.tickMs() - start) +
                                    " ms showed " + got + "\n";
                }
            }
            return polled;
        };
        const Polled clean = poll(2000);
        EXPECT_EQ(clean.wrong, 0);
        pipe->copyEveryReply(static_cast<int>(row.copyMs));
        const Polled onset = poll(2000);
        // One answer lost on the way, some seconds into the copies.
        const std::size_t lost = asked(pipe->sent.size()) + 10;
        rpm[lost] = "";
        pipe->sequence("010C",
                       std::vector<std::string>(rpm.begin() + static_cast<long>(asked(pipe->sent.size())), rpm.end()));
        const Polled copies = poll(10000);
        pipe->copyEveryReply(-1);
        const Polled ending = poll(6000);
        const Polled after = poll(2000);
        EXPECT_LE(onset.wrong, 1) << onset.notes;
        // The read whose answer was lost fails, or shows a copy of its own
        // request's earlier answer (nothing the adapter sent tells them
        // apart); no other read fails or shows another's answer.
        EXPECT_LE(onset.failed + copies.failed + copies.wrong, 1) << onset.notes << copies.notes;
        EXPECT_EQ(ending.wrong + after.wrong, 0) << ending.notes << after.notes;
        EXPECT_EQ(ending.failed + after.failed, 0);
        // At least half the clean pace where readings change; one read per
        // copy's delay where they do not (three quarters, the proofs
        // aside); idle, one per four.
        const int perCopy = static_cast<int>(10000 / row.copyMs);
        const int least = row.values == Values::Changing ? clean.reads * 5 / 2
                          : row.values == Values::Steady ? perCopy * 3 / 4
                                                         : perCopy / 4;
        EXPECT_GE(copies.reads, least);
        // Back to the periodic proof (one a second at most, PIDs in turn
        // none); an idle reading alike to one seen is proven still.
        if (row.values != Values::Idle) {
            EXPECT_LE(after.proven, row.inTurn ? 0 : 2) << ending.notes << "after:\n" << after.notes;
        }
        EXPECT_GE(after.reads, 100);
    }
}

// Another command's answer while a request waits ends with the adapter's
// prompt: the adapter is done with the request. In step, it is the
// request's own answer, one that does not conform (an ECU that answers
// another PID or MID): a proof settles that at once, and the read fails,
// answered, without waiting out its time. Should the request's own answer
// come before the proof's, what came first was a frame sent unasked: the
// answer is taken, and from then on such frames are waited out, the proof
// written only once the request's time ran out. Should the proof stop the
// request (a real ELM327 still busy with it), the request is asked again.
TEST_F(ProvenFixture, AnotherCommandsAnswerIsSettledOnceItCame)
{
    struct Row {
        const char* name;
        const char* own;   // the request's own answer, 300 ms on ("": none)
        std::string proof; // what the adapter says to the first proof
        std::string answer;
        std::vector<std::string> sent;
        uint32_t atMostMs;
    };
    const Row rows[] = {
        {"nothing else comes", "", "ELM327 v1.5\r\r>", "", {"010C", "ATI"}, 20},
        {"the own answer follows", "41 0C 12 34\r\r>", "ELM327 v1.5\r\r>", "41 0C 12 34", {"010C", "ATI"}, 400},
        // (the frame came unasked: the answer asked again is proven)
        {"the proof stops the request",
         "",
         "STOPPED\r\r>?\r\r>",
         "41 0C 00 01",
         {"010C", "ATI", "ATDP", "010C", "ATI"},
         40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        ASSERT_FALSE(ask("010D").empty());
        pipe->sequence("010C", {"", "41 0C 00 01\r\r>"});
        pipe->sequence("ATI", {row.proof, "ELM327 v1.5\r\r>"});
        const uint32_t start = clock.tickMs();
        pipe->arriveAt(start + 10, "41 05 7B\r\r>");
        if (*row.own != '\0')
            pipe->arriveAt(start + 300, row.own);
        const std::size_t mark = pipe->sent.size();
        EXPECT_EQ(ask("010C"), row.answer);
        EXPECT_EQ(std::vector<std::string>(pipe->sent.begin() + static_cast<long>(mark), pipe->sent.end()), row.sent);
        EXPECT_LE(clock.tickMs() - start, row.atMostMs);
        if (row.answer.empty()) {
            EXPECT_TRUE(link->lastAnswered());
            EXPECT_TRUE(logged(log, "Answer of 010C was another command's"));
            continue;
        }
        // Frames come unasked: another is passed over, and the answer after
        // it is proven once it came (never while the request may still run).
        pipe->on("010C", "");
        const uint32_t next = clock.tickMs();
        pipe->arriveAt(next + 2, "41 05 7B\r\r>");
        pipe->arriveAt(next + 6, "41 0C 43 21\r\r>");
        const std::size_t later = pipe->sent.size();
        EXPECT_EQ(ask("010C"), "41 0C 43 21");
        const std::vector<std::string> sent(pipe->sent.begin() + static_cast<long>(later), pipe->sent.end());
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], "010C");
        EXPECT_TRUE(sent[1] == "ATI" || sent[1] == "ATDP") << sent[1];
    }
}

// A request written over another's owed answer stops it on a real ELM327:
// the chip prints STOPPED, then reads the rest of the stopping line as a
// command and answers "?". The request goes again; the "?" is no answer of
// it, and the proof the stop calls for goes only once its answer came.
TEST_F(ProvenFixture, TheRestOfAStoppedLineIsNoAnswer)
{
    link->setToldApart([](const ByteVector& line, const ByteVector& other) { return line != other; });
    ASSERT_FALSE(ask("010D").empty());
    pipe->on("010C", "");
    EXPECT_EQ(ask("010C", nullptr, 200), "");
    pipe->sequence("010D", {"STOPPED\r\r>?\r\r>", "41 0D 00 09\r\r>"});
    const std::size_t mark = pipe->sent.size();
    EXPECT_EQ(ask("010D"), "41 0D 00 09");
    EXPECT_EQ(std::vector<std::string>(pipe->sent.begin() + static_cast<long>(mark), pipe->sent.end()),
              (std::vector<std::string>{"010D", "010D", "ATI"}));
    EXPECT_TRUE(logged(log, "The chip's answer to the rest of a stopped line passed over"));
}

// An adapter that falls silent while the link is idle: the keep-alive after
// the quiet spell gets nothing, which counts as a silent proof, and a proof
// follows at once; the next keep-alive's proof gives the adapter up, within
// 15 s of the silence. Closing writes its last word and waits for no proof,
// whatever the step.
TEST_F(ProvenFixture, ASilentAdapterIsGivenUpSoonAndClosingWaitsOnNoProof)
{
    ASSERT_FALSE(ask("010C").empty());
    const uint32_t silent = clock.tickMs();
    pipe->on("010C", "");
    pipe->on("0100", "");
    pipe->on("ATI", "");
    // Keep-alives (0100, 500 ms) after five seconds of quiet each.
    int keepAlives = 0;
    while (!link->lost() && clock.tickMs() - silent < 30000) {
        clock.advance(5000);
        ask("0100", nullptr, 500);
        ++keepAlives;
    }
    EXPECT_TRUE(link->lost());
    EXPECT_LE(clock.tickMs() - silent, 15000u);
    EXPECT_LE(keepAlives, 2);

    // A link in doubt closes without a proof.
    fresh();
    ASSERT_FALSE(ask("010C").empty());
    pipe->arrive("\r\r>");
    pipe->on("ATLP", "OK\r\r>");
    const std::size_t mark = pipe->sent.size();
    const uint32_t start = clock.tickMs();
    ASSERT_TRUE(link->drain(1000, nullptr, true));
    ASSERT_TRUE(link->writeCommand(bytes("ATLP")));
    ByteVector answer;
    link->receive(answer, 10);
    EXPECT_EQ(std::vector<std::string>(pipe->sent.begin() + static_cast<long>(mark), pipe->sent.end()),
              std::vector<std::string>{"ATLP"});
    EXPECT_LE(clock.tickMs() - start, 10u);
}
