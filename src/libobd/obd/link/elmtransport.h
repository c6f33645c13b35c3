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
// message of the pipe (cut at the adapter's prompt). The adapter takes one
// command at a time and answers in order: the answer to a command is the
// message that ends with the next prompt.
//
// What the link knows, and so what it does
// ========================================
// Timing may raise a doubt; only evidence settles it. Evidence is what a
// link in step with the adapter cannot produce:
// - a message that comes while no command of ours waits for one (an answer
//   sent twice, a stray prompt, a frame the car sent unasked);
// - a message that is no answer of any command (a bare prompt, the
//   identity while no sync command is owed);
// - a proof (the sync command, whose answer no OBD request can give: the
//   adapter's identity) that shows different possible answers to the
//   command before it, or that gets no identity at all;
// - a restart of the adapter (decided once, by the driver, before anything
//   else looks at a message: see AdapterSign).
// Every message is classified once (classify): a restart, a sync answer, a
// stray, an answer to another command (by its content or its echo), or a
// possible answer to the command waiting.
//
// The link is in one of these steps (m_step):
// - InStep: an answer is taken as it comes. It is proven at once only when
//   its time raises a doubt (ANSWER_TIMES), or when the same request
//   repeats back to back and the last proof is older than its spacing
//   (proofSpacingMs): with one request repeated, one extra message on the
//   way would leave every later answer one request behind with nothing in
//   them to show it.
// - Doubted: evidence came. Every answer is proven at once; a clean proof
//   brings the link back to InStep, unless copies of earlier messages came
//   within COPIES_MS (see Copies below). While evidence keeps coming, every
//   answer is proven or the read fails: the rate drops, a value never
//   shifts.
// - OutOfStep: an answer owed did not come within its grace, or a proof got
//   no identity; Restarted: the adapter restarted. Before the next command
//   the sync command goes out and everything before its answer is dropped
//   (resync); the link is then Doubted, or InStep after a restart (the
//   adapter dropped whatever it owed).
//
// Proving an answer at once: the sync command is written right after the
// answer came, and the messages up to the proof's answer are read. The
// adapter answers in order, so when one possible answer came before the
// proof's (or several that read the same), it is the command's own; when
// different ones came, one of them was out of turn and the command is asked
// again (within its own time, MAX_ASKS_AGAIN); when none came but an answer
// to another command (an ECU that answers the wrong PID), the command
// failed. An answer to another command that comes while a command waits (a
// frame the car sent unasked) is passed over; when the command's own does
// not follow within its usual time (OTHER_WAIT_MS), a proof tells which it
// was. A proof has a time of its own (proofWaitMs), not the command's: a
// slow proof never fails a read. A proof that gets no identity fails the
// read; proofs that keep failing give the adapter up (lost()).
//
// Copies: a link that repeats what it carries (a bridge that sends every
// answer twice) repeats the proofs' answers as well, and a copy of an
// answer with a copy of a proof's answer behind it looks like an answer
// proven. Once such copies are seen (copiesAround), an answer that reads
// like a recent one (m_recentAnswers) is taken for a copy and passed over;
// an answer that reads like a recent one, whose time raised the doubt or
// that came while copies are about, needs two proofs with nothing between
// them.
//
// Before the sync command is set (the adapter's set-up, whose settings are
// not known yet) there are no proofs: an answer is taken as it comes, a
// message that its echo, the caller's matcher or the driver (a start-up
// banner) shows to answer no command waiting is passed over, and an answer
// owed that does not come within its grace is taken as lost.
//
// The members below keep what the link knows, grouped in that order.
class ElmTransport {
public:
    // Longest single wait on the pipe, so that an invalidated pipe is noticed soon.
    static constexpr uint32_t SLICE_MS = 250;
    // How long the next command waits for an answer that is still owed. An
    // ELM327 ends every answer by itself: its own wait for the vehicle is at
    // most about 1 s (ATST FF), a restart about as long; a wireless link
    // adds its own delay.
    static constexpr uint32_t LATE_ANSWER_GRACE_MS = 1500;
    // The shortest wait for a proof's answer: the adapter answers the sync
    // command from its own memory at once, so its answer comes within the
    // link's round trip. The wait is twice the proof's usual time when that
    // is longer (a wireless bridge whose every round trip takes a second).
    static constexpr uint32_t PROOF_WAIT_MS = 1500;
    // A proof is left unanswered when its answer has not come in twice its
    // usual time, and in this long at least (see silenceMs).
    static constexpr uint32_t SILENCE_MS = 500;
    // A sync command unanswered this long is taken as lost: the next
    // attempt writes it again.
    static constexpr uint32_t SYNC_LOST_MS = 2 * PROOF_WAIT_MS;
    // Sync commands written again in one attempt at most.
    static constexpr int MAX_SYNC_REWRITES = 2;
    // Sync answers still expected at most (each failed attempt on a silent
    // adapter may add one).
    static constexpr int MAX_SYNC_OWED = 8;
    // Proofs in a row that got no identity, and for how long, after which
    // the link counts as lost (see lost()): an adapter that no longer
    // answers the sync command, or whose answer is never recognised, would
    // otherwise fail every proven read for the rest of the session. Proofs
    // that failed for six seconds (four at least) give it up within about
    // nine seconds of its first silence; a link that holds every byte back
    // for up to about nine seconds (its first proofs fail some four seconds
    // into the stall) gets back in step before that.
    static constexpr int MAX_FAILED_PROOFS = 4;
    static constexpr uint32_t GIVE_UP_MS = 6000;
    // While the same request repeats back to back, its answer is proven at
    // least this far apart and at most once in PROOF_COST_SHARE times the
    // proof's usual time: a proof costs one round trip of the sync command,
    // so the periodic proof takes at most 1/40 (2.5 %) of the link's time
    // however slow the adapter answers it. A one-behind fault lasts until
    // the next proof at most; the judge of ANSWER_TIMES ends most sooner.
    static constexpr uint32_t PROOF_INTERVAL_MS = 1000;
    static constexpr uint32_t PROOF_COST_SHARE = 40;
    // A command whose proof shows answers out of turn is asked again at most
    // this many times (within its own time): while every answer comes twice
    // the read may fail, but never shows another request's answer.
    static constexpr int MAX_ASKS_AGAIN = 2;
    // Copies of earlier messages are taken to keep coming for this long
    // after the last one came (see Copies): a bridge that repeats what it
    // carries does so for a while, and the copy of an answer already proven
    // may come later than the next answer.
    static constexpr uint32_t COPIES_MS = 1000;
    // Answer times (from the command's write to its answer), kept apart for
    // AT commands (the adapter answers them from its own memory, in a
    // millisecond or two) and for OBD requests (the vehicle's bus and its
    // control units take tens of milliseconds, and vary). An answer that
    // comes in less than three quarters of the shortest of the last
    // ANSWER_TIMES answers of its kind may have been on its way before the
    // command reached the adapter (an answer sent twice, one left behind by
    // a queueing adapter): it is proven at once, never failed for its time.
    // The shortest recent time is the measure, so that an adapter whose
    // answers vary (20 to 200 ms) raises few doubts. Judged once
    // JUDGED_AFTER answers of the kind are known, and only for adapters
    // whose shortest answer takes at least JUDGED_ANSWER_MS (a faster one
    // leaves nothing to tell by time; the periodic proof covers it).
    static constexpr std::size_t ANSWER_TIMES = 128;
    static constexpr std::size_t JUDGED_AFTER = 8;
    static constexpr uint32_t JUDGED_ANSWER_MS = 8;
    // An answer to another command while a command waits (a frame the car
    // sent unasked, or the command's own answer from an ECU that answers
    // another PID): the command's own answer is waited for as long as twice
    // its kind's usual (median) time from its write, at least OTHER_WAIT_MS,
    // before a proof tells which of the two it was. A car's chatter so costs
    // no proof when the answer comes as usual, and a wrong PID fails within
    // a few answer times.
    static constexpr uint32_t OTHER_WAIT_MS = 30;

    // What an answer's content tells of the command it answers.
    enum class Match {
        Answers, // it answers this command
        Other,   // it is an answer, but to another command
        Unsure,  // nothing in it tells ("NO DATA", an error word, plain text)
    };
    // Tells from a cleaned answer (line breaks kept) whether it answers a
    // command line. The transport itself never looks into an answer.
    using Matcher = std::function<Match(const ByteVector& answer, const ByteVector& command)>;
    // Tells the answer to the sync command from a cleaned message.
    using SyncAnswer = std::function<bool(const ByteVector& message)>;
    // Whether the answers of two command lines always tell by their content
    // which of the two they answer.
    using ToldApart = std::function<bool(const ByteVector& line, const ByteVector& other)>;
    // What a message (as it came) says of the adapter itself, asked first of
    // every message, with the command waiting for an answer (null: none):
    enum class Sign {
        None,     // nothing: the message is read as usual
        Restart,  // the adapter restarted (the driver notes it): no answer of any command
        NoAnswer, // it answers none of our commands (a start-up banner)
    };
    using AdapterSign = std::function<Sign(const ByteVector& message, const ByteVector* command)>;

    // The answer that came after its command's wait had ended.
    struct LateAnswer {
        uint64_t command = 0; // the command's number (see commandsWritten)
        ByteVector line;      // the command as written
        ByteVector answer;    // cleaned, line breaks kept
    };

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection);

    // Sets the command that proves the link in step, how its answer is told,
    // and how long it usually takes (its answer time at set-up: the first
    // measure of the proof's cost). Without one (the adapter's set-up) there
    // are no proofs (see above). Setting it starts the link in step.
    void setSync(ByteVector command, SyncAnswer isAnswer, uint32_t usualMs = 0);
    // Sets how commands whose answers tell apart are known: the next such
    // command need not wait for an answer still owed to the last (see
    // drain). Without one, every command waits.
    void setToldApart(ToldApart toldApart) { m_toldApart = std::move(toldApart); }
    void setAdapterSign(AdapterSign sign) { m_adapterSign = std::move(sign); }
    // Sets how an answer's content tells the command it answers (none: the
    // content tells nothing, as before the vehicle's protocol is known).
    void setMatcher(Matcher matcher) { m_matcher = std::move(matcher); }

    // Gets the pipe ready for the next command: an answer still owed is
    // waited for, up to what is left of its grace (kept as the late
    // answer), the link is brought back in step if it is out of step, and
    // then whatever else arrived is taken out of the pipe (evidence, or a
    // restart). A caller with a time budget of its own waits at most
    // `maxWaitMs`. True when the link is ready for a command; false when an
    // answer is still owed (its grace goes on at the next wait) or the link
    // could not be brought back in step. `next`, when given, is the line
    // about to be written (see setToldApart). This is the one place that
    // decides whether the link is ready for a command.
    bool drain(uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS, const ByteVector* next = nullptr);

    // Drains the pipe (see drain), then writes the line and a CR. False when
    // the pipe is no longer valid, or when the link was not ready and the
    // line did not go out.
    bool send(const ByteVector& line, uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS);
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
    // lines. A message that is no possible answer (see classify) is passed
    // over; an answer is proven at once when the link's step asks for it
    // (see above), in time of the proof's own. Success (0) with a non-empty
    // answer, time-out (1: no answer the link can vouch for came in time;
    // the command failed), failure (2: the pipe is gone).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false);

    // True while the answer to the last command written has not come and is
    // still waited for.
    bool answerOwed() const { return m_answer.owed; }
    // False while the link must be brought back in step before a command.
    bool inStep() const { return !mustResync(); }
    // True once proofs in a row got no identity, MAX_FAILED_PROOFS of them
    // over GIVE_UP_MS at least: the adapter no longer takes part in the
    // dialogue, and the connection is to be given up (until the sync
    // command is set again).
    bool lost() const;
    // Commands written so far by the caller (proofs not counted), and the
    // last one.
    uint64_t commandsWritten() const { return m_commands.written; }
    const ByteVector& lastLine() const { return m_commands.last; }
    // Whether the last command got an answer that the link vouches for (an
    // error word such as "NO DATA" included).
    bool lastAnswered() const { return m_commands.answered; }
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
    // See the picture above; Restarted is OutOfStep after a restart, which
    // leaves nothing owed: the resync brings the link back to InStep.
    enum class Step { InStep, Doubted, OutOfStep, Restarted };
    bool mustResync() const { return m_step == Step::OutOfStep || m_step == Step::Restarted; }
    // What one message is, decided once, in this order (see classify).
    enum class Seen {
        Restart,    // the adapter restarted (AdapterSign)
        SyncAnswer, // the identity, while the command waiting is not the sync command itself
        Stray,      // no answer of any command: a bare prompt
        Banner,     // a start-up banner during the set-up (AdapterSign)
        Other,      // an answer to another command (its content, or its echo)
        Answer,     // a possible answer to the command waiting
    };
    // `command`: the command waiting for an answer (null: none).
    Seen classify(const ByteVector& message, const ByteVector* command) const;
    // Takes a sync answer: true when one was owed (dropped), false when it
    // is evidence.
    bool takeSyncAnswer();
    // Takes what comes beside the answers, a restart or a sync answer not
    // waited for (see takeSyncAnswer): true when the message was one.
    bool takeAside(Seen seen, const ByteVector& message, bool commandWaits);
    // Notes evidence that the link may be out of step.
    void noteEvidence(const char* what, const ByteVector& message);
    // Notes evidence that copies of earlier messages come (see
    // m_recentAnswers), and whether one came within COPIES_MS.
    void noteCopy(const char* what, const ByteVector& message);
    bool copiesAround() const;
    bool repeatsRecentAnswer(const ByteVector& text) const;
    void rememberAnswer(const ByteVector& text);
    // Logs a message passed over, a few in a row at most.
    void logPassedOver(const char* what, const ByteVector& message);
    // The adapter restarted: it owes nothing any more.
    void noteRestart();
    // Takes whatever else waits in the pipe out of it (see drain); `next`,
    // when known, is the command about to be written.
    void drainUnasked(const ByteVector* next);
    // Waits up to timeoutMs, in slices, for the next message of the pipe.
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);
    // Writes a line and a CR.
    void write(const ByteVector& line);
    void writeSync();
    // Brings the link back in step within `budgetMs` (see OutOfStep).
    bool resync(uint32_t budgetMs);
    // A proof that got its answer, or that failed (counted unless the wait
    // was cut by closing).
    void proofAnswered(uint32_t tookMs);
    void proofFailed();
    // How long a proof's answer is waited for, after how long a proof that
    // got no answer counts as left unanswered, and how far apart periodic
    // proofs are.
    uint32_t proofWaitMs() const;
    uint32_t silenceMs() const;
    uint32_t proofSpacingMs() const;
    // Whether an answer to `line` that took `tookMs` came sooner than the
    // adapter answers (see ANSWER_TIMES), and whether it must be proven
    // before it is taken.
    bool looksSoon(const ByteVector& line, uint32_t tookMs) const;
    bool mustProve(const ByteVector& line, uint32_t tookMs) const;
    // The answer times of the kind of `line` (AT command or OBD request).
    using AnswerTimes = vantrel::RecentMedian<uint32_t, ANSWER_TIMES>;
    AnswerTimes& timesOf(const ByteVector& line);
    const AnswerTimes& timesOf(const ByteVector& line) const;

    std::shared_ptr<IDataConnection> m_connection;

    // What the link knows, in the order of the picture above.
    // 1. The caller's commands: the last, the one before it, how many there
    //    were, and whether the last got an answer the link vouches for; and
    //    every line written lately, proofs included: an answer that begins
    //    with the echo of one of them (an adapter whose echo is on) is its
    //    own.
    struct Commands {
        ByteVector last;
        ByteVector before;
        uint64_t written = 0;
        bool answered = false;
        std::vector<ByteVector> recent;
    } m_commands;
    // 2. The answer owed to the last command: whether it is, since when,
    //    and what is left of its grace.
    struct Answer {
        bool owed = false;
        uint32_t writtenAt = 0;
        uint32_t graceLeftMs = 0;
    } m_answer;
    // 3. The step, and when the last copy of an earlier message came (none
    //    yet while m_copySeen is false). The possible answers that came
    //    lately (cleaned, line breaks kept) tell a copy (see Copies above).
    Step m_step = Step::InStep;
    bool m_copySeen = false;
    uint32_t m_copyAt = 0;
    std::vector<ByteVector> m_recentAnswers;
    // 4. The proof: its command and how its answer is told, when it last
    //    showed the link in step, how long it takes, how many in a row got
    //    no identity (and since when), and the sync answers still expected
    //    (and when the last sync command was written).
    struct Proof {
        ByteVector command;
        SyncAnswer isAnswer;
        uint32_t provenAt = 0;
        vantrel::RecentMedian<uint32_t, 16> times;
        int failed = 0;
        uint32_t firstFailedAt = 0;
        int owed = 0;
        uint32_t writtenAt = 0;
    } m_proof;
    // 5. The answer times per kind (see ANSWER_TIMES), and the last answer
    //    that came after its command's wait had ended.
    AnswerTimes m_commandTimes;
    AnswerTimes m_requestTimes;
    LateAnswer m_late;
    // 6. Commands written over an owed answer (see setToldApart): whether
    //    the last went so, and the commands whose answers were passed over
    //    since the link was last proven in step.
    ToldApart m_toldApart;
    bool m_wroteOverOwed = false;
    std::vector<ByteVector> m_passedOver;

    AdapterSign m_adapterSign;
    Matcher m_matcher;
    // Messages passed over and logged in a row (a flood is not logged one
    // by one).
    int m_passedOverLogged = 0;
    std::atomic<bool> m_interrupted{false};
};

} // namespace obd
