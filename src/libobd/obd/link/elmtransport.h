#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/recentmedian.h"
#include "obd/link/byteconversion.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"

namespace obd {

// Writes command lines to the adapter and reads its answers over the
// library side of the byte pipe. A command ends with CR; an answer is one
// message of the pipe (cut at the adapter's prompt).
//
// The adapter takes one command at a time: the answer to a command is the
// message that ends with the next prompt. The transport keeps to that:
// - a command is written only once the previous command's prompt has come;
//   an answer that comes after its command's wait has ended, but before the
//   next command is written, is that command's own (kept as the late
//   answer), never a later command's;
// - when an owed prompt does not come within its grace, the link is out of
//   step with the adapter; before the next command it is brought back in
//   step with the sync command, whose answer no OBD request can give: every
//   message before that answer is dropped. A real ELM327 stops the command
//   it is busy with when a character comes in (it prints "STOPPED" and drops
//   what came in); the sync command is then written once more. An adapter
//   that queues commands answers them all in turn, and sync answers that
//   come after the link is in step again are dropped wherever they come;
// - one extra message on the way (an answer sent twice, a stray prompt)
//   leaves every later answer one command behind, and while the same
//   request repeats nothing in the answers shows it: the link is then
//   proven in step with the sync command once a second (see
//   PROOF_INTERVAL_MS). Requests that differ tell their answers apart by
//   content;
// - an answer whose content plainly answers another command is not yet the
//   command's answer (a frame the car sent unasked): the command's own may
//   still come within a few answer times; when none does, the command
//   fails and the link is brought back in step before the next one.
class ElmTransport {
public:
    // Longest single wait on the pipe, so that an invalidated pipe is noticed soon.
    static constexpr uint32_t SLICE_MS = 250;
    // How long the next command waits for an answer that is still owed. An
    // ELM327 ends every answer by itself: its own wait for the vehicle is at
    // most about 1 s (ATST FF), a restart about as long; a wireless link
    // adds its own delay. 1.5 s is also the longest wait the driver gives an
    // ordinary answer (the identity after a restart).
    static constexpr uint32_t LATE_ANSWER_GRACE_MS = 1500;
    // Longest wait of one attempt to get back in step.
    static constexpr uint32_t SYNC_WAIT_MS = 1500;
    // A sync command unanswered this long is taken as lost: the next
    // attempt writes it again.
    static constexpr uint32_t SYNC_LOST_MS = 2 * SYNC_WAIT_MS;
    // Sync commands written again in one attempt at most.
    static constexpr int MAX_SYNC_REWRITES = 2;
    // Sync answers still expected at most (each failed attempt on a silent
    // adapter may add one).
    static constexpr int MAX_SYNC_OWED = 8;
    // Unasked messages handed to the caller at most at one drain; a flood
    // of them is dropped beyond that.
    static constexpr std::size_t MAX_UNASKED = 16;
    // While the same request is written back to back, the link is proven
    // in step (the sync command, what comes before its answer dropped) when
    // it was last proven this long ago: one extra message on the way keeps
    // every later answer one request behind, and with one request repeated
    // nothing else shows it. Once a second bounds such a fault to a second
    // of reads; its cost is one sync answer a second, which an adapter gives
    // from its own memory in a few milliseconds (under 1 % of the rate at
    // one request in 100 ms). Requests in turn are told apart by content.
    static constexpr uint32_t PROOF_INTERVAL_MS = 1000;
    // Attempts in a row to get back in step in which the adapter talked but
    // never gave the sync answer, after which the link counts as lost (see
    // lost()): an adapter whose answer to the sync command is never
    // recognised would otherwise fail every command for the rest of the
    // session. A queue of answers left behind takes one attempt or two.
    static constexpr int MAX_FAILED_SYNCS = 4;
    // Answer times (from the command's write to its answer), kept apart
    // for AT commands (the adapter answers them from its own memory, in a
    // millisecond or two) and for OBD requests (the vehicle's bus and its
    // control units take tens of milliseconds, and vary): judged by one
    // measure, the AT commands of a restore or a battery reading would all
    // look too soon. An answer that comes in less than three quarters of
    // the shortest of the last ANSWER_TIMES answers of its kind was on its
    // way before the command reached the adapter (an answer sent twice, or
    // one left behind when the adapter queued a command): it fails its
    // command, and the link is brought back in step before the next. The
    // shortest recent time, not the median, is the measure, over many
    // answers, so that an adapter whose answers vary (20 to 200 ms) is not
    // judged wrong: the shortest of 128 such answers lies within a few
    // milliseconds of the fastest the adapter can answer, and a quarter
    // below it is out of reach of its own answers. Judged once JUDGED_AFTER
    // answers of the kind are known, and only for adapters whose shortest
    // answer takes at least JUDGED_ANSWER_MS (a faster one leaves nothing
    // to tell by time; the proof of PROOF_INTERVAL_MS covers it).
    static constexpr std::size_t ANSWER_TIMES = 128;
    static constexpr std::size_t JUDGED_AFTER = 8;
    static constexpr uint32_t JUDGED_ANSWER_MS = 8;
    // After an answer to another command, the command's own is waited for
    // up to three times the usual (median) answer time of its kind from its
    // write (at least OTHER_WAIT_MS), within its time-out: an ECU that
    // answers the wrong PID fails the request within a few answer times,
    // while an answer that varies up to twice the usual still comes in it.
    static constexpr uint32_t OTHER_WAIT_MS = 50;

    // What an answer's content tells of the command it answers.
    enum class Match {
        Answers, // it answers this command
        Other,   // it is an answer, but to another command
        Unsure,  // nothing in it tells ("NO DATA", an error word, plain text)
    };
    // Tells from a cleaned answer whether it answers a command line. The
    // transport itself never looks into an answer.
    using Matcher = std::function<Match(const ByteVector& answer, const ByteVector& command)>;
    // Tells the answer to the sync command from a cleaned message.
    using SyncAnswer = std::function<bool(const ByteVector& message)>;
    // Whether the answers of two command lines always tell by their content
    // which of the two they answer.
    using ToldApart = std::function<bool(const ByteVector& line, const ByteVector& other)>;

    // The answer that came after its command's wait had ended.
    struct LateAnswer {
        uint64_t command = 0; // the command's number (see commandsWritten)
        ByteVector line;      // the command as written
        ByteVector answer;    // cleaned, line breaks kept
    };

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection);

    // Sets the command that brings the link back in step, and how its answer
    // is told. Without one (the adapter's set-up, where the adapter's
    // settings are not known yet) an owed answer that does not come within
    // its grace is taken as lost and the link goes on.
    void setSync(ByteVector command, SyncAnswer isAnswer);
    // Sets how commands whose answers tell apart are known: the next such
    // command need not wait for an answer still owed to the last (see
    // drain). Without one, every command waits.
    void setToldApart(ToldApart toldApart) { m_toldApart = std::move(toldApart); }

    // Gets the pipe ready for the next command: an answer still owed is
    // waited for, up to what is left of its grace (kept as the late
    // answer), the link is brought back in step if it is out of step, and
    // then whatever else arrived (what the adapter says on its own, a
    // restart, an answer sent twice) is taken out of the pipe; each such
    // message goes to `unasked` when given. A caller with a time budget of
    // its own waits at most `maxWaitMs`. True when the link is ready for a
    // command; false when an answer is still owed (its grace goes on at the
    // next wait) or the link could not be brought back in step.
    // `next`, when given, is the line about to be written: the same request
    // as the last one, back to back, may first have the link proven in step
    // (see PROOF_INTERVAL_MS). This is the one place that decides whether
    // the link is ready for a command.
    bool drain(std::vector<ByteVector>* unasked = nullptr, uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS,
               const ByteVector* next = nullptr);

    // Drains the pipe (see drain), then writes the line and a CR. False when
    // the pipe is no longer valid, or when the link was not ready and the
    // line did not go out.
    bool send(const ByteVector& line, std::vector<ByteVector>* unasked = nullptr,
              uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS);
    // Writes the line and a CR, and owes its answer: for a caller that got
    // the link ready with drain just before. False when the pipe is no
    // longer valid.
    bool writeCommand(const ByteVector& line);
    // Writes the line and a CR at once, whatever is owed: for a last word to
    // the adapter whose answer is never read (a restart as the link closes).
    // False when the pipe is no longer valid.
    bool sendNow(const ByteVector& line);

    // Waits up to timeoutMs for the answer to the last command and cleans it:
    // NUL, the prompt and '?' are removed; line ends are removed as well, or,
    // with keepLineBreaks, every run of CR/LF becomes one '\n' between two
    // lines. The first message that comes is the answer (a sync answer
    // still expected ahead of it excepted). One that `matcher` shows to
    // answer another command is passed over while the command's own may
    // still come (see OTHER_WAIT_MS); one that came sooner than the adapter
    // answers fails the command (see ANSWER_TIMES). Both then give
    // TR_TIMEOUT with no answer. Success (0) with a non-empty answer,
    // time-out (1), failure (2: the pipe is gone).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false,
                              const Matcher& matcher = {});

    // True while the answer to the last command written has not come and is
    // still waited for.
    bool answerOwed() const { return m_answerOwed; }
    // False while the link must be brought back in step before a command.
    bool inStep() const { return !m_outOfStep; }
    // True once MAX_FAILED_SYNCS attempts in a row to get back in step
    // failed: the adapter no longer takes part in the dialogue, and the
    // connection is to be given up (until the sync command is set again).
    bool lost() const { return m_failedSyncs >= MAX_FAILED_SYNCS; }
    // Commands written so far, and the last one.
    uint64_t commandsWritten() const { return m_written; }
    const ByteVector& lastLine() const { return m_lastLine; }
    // The last answer that came after its command's wait had ended.
    const LateAnswer& lateAnswer() const { return m_late; }

    // Ends every wait on the pipe within a slice (SLICE_MS), and makes every
    // later one end at once, until resume: the connection is closing. Safe
    // from another thread.
    void interrupt() { m_interrupted.store(true); }
    void resume() { m_interrupted.store(false); }

    IDataConnection* connection() { return m_connection.get(); }
    // False once the pipe is gone (closed, or invalidated by its owner).
    bool pipeValid() const { return m_connection && m_connection->isValid(); }

private:
    // Takes whatever else waits in the pipe out of it (see drain).
    bool drainUnasked(std::vector<ByteVector>* unasked);
    // Waits up to timeoutMs, in slices, for the next message of the pipe.
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);
    // Writes a line and a CR.
    void write(const ByteVector& line);
    // Takes a message (as it came) that is the answer to a sync command
    // still expected: true when it was one.
    bool takeOwedSyncAnswer(const ByteVector& message);
    // Brings the link back in step within `budgetMs`.
    bool resync(uint32_t budgetMs, std::vector<ByteVector>* unasked);
    // Whether an answer to `line` that took `tookMs` came sooner than the
    // adapter can answer; keeps the time either way.
    bool cameTooSoon(const ByteVector& line, uint32_t tookMs);
    // The answer times of the kind of `line` (AT command or OBD request).
    using AnswerTimes = vantrel::RecentMedian<uint32_t, ANSWER_TIMES>;
    const AnswerTimes& timesOf(const ByteVector& line) const;

    std::shared_ptr<IDataConnection> m_connection;
    // The last command written, and how many were.
    ByteVector m_lastLine;
    uint64_t m_written = 0;
    bool m_answerOwed = false;
    uint32_t m_writtenAt = 0;
    AnswerTimes m_commandTimes;
    AnswerTimes m_requestTimes;
    // When the link was last shown in step by a sync answer.
    uint32_t m_provenAt = 0;
    int m_failedSyncs = 0;
    // What is left of the grace of the answer owed.
    uint32_t m_graceLeftMs = 0;
    bool m_outOfStep = false;
    ByteVector m_syncCommand;
    SyncAnswer m_isSyncAnswer;
    // Sync commands written whose answers have not come, and when the last
    // one was written.
    int m_syncOwed = 0;
    uint32_t m_syncWrittenAt = 0;
    LateAnswer m_late;
    ToldApart m_toldApart;
    // The last command went out while the answer to the one before was
    // still owed (told apart by content); the commands whose answers were
    // passed over so since the link was last proven in step.
    bool m_wroteOverOwed = false;
    std::vector<ByteVector> m_passedOver;
    std::atomic<bool> m_interrupted{false};
};

} // namespace obd
