#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/recentmedian.h"
#include "obd/link/byteconversion.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"
#include "obd/link/linkproof.h"
#include "obd/link/linkstep.h"

namespace obd {

// Writes command lines to the adapter and reads its answers over the
// library side of the byte pipe. A command ends with CR; an answer is one
// message of the pipe (cut at the adapter's prompt). The adapter takes one
// command at a time and answers in order: the answer to a command is the
// message that ends with the next prompt.
//
// What the link knows, and so what it does
// ========================================
// Three pieces, each deciding one thing in one place:
// - classify: what a message is, once, in the order of the table Kind (a
//   restart, the proof's answer, a bare prompt, a start-up banner, STOPPED,
//   what the adapter says to the rest of a stopped line, another command's
//   answer, an answer to the command answered before, or a possible answer
//   to the command waiting). The echo rule lives there and nowhere else. A
//   Kind means one thing wherever it is met.
// - LinkStep (linkstep.h): whether the link is in step, whether copies are
//   expected, and the evidence that moves it. The clock never moves it
//   back: only proofs bring trust back.
// - LinkProof (linkproof.h): the proof (the adapter's identity, which no OBD
//   request can give), with its own clock: its wait, its spacing by cost,
//   the answers it is owed, its silent attempts and when they give the
//   adapter up.
// receive and drain are short loops over the three.
//
// A copy is told by its place in the order of the pipe, never by what it
// reads like: the adapter answers a command once, so a second message for a
// command already answered is a surplus. Once surplus answers were seen
// (LinkStep::Copies), each answer taken is owed its copy (Copies below):
// before the next command goes out the copy is waited for and passed over
// in its place; one that does not come within its wait (learnt from the
// copies that came) is settled by a proof, and where how many copies are
// still on their way is not known, the pipe is waited on until it falls
// quiet. A reading that does not change is read as often as one that does.
//
// A proof goes out only when no command of the caller's is running: right
// after the command's own answer came, once the message that closed it
// (another command's answer, which ends with the adapter's prompt) came,
// or once the command's time ran out. Should a real ELM327 still have been
// busy (a frame sent unasked, with a prompt of its own), the proof stops
// the command ("STOPPED"): the command is asked again, and from then on
// another command's answer is waited out (unasked frames are about).
//
// Reading an answer, by the step (LinkStep):
// - InStep: an answer is taken as it comes. It is proven first only when
//   its time raises a doubt (sooner than the proven answers came:
//   ANSWER_TIMES; the first requests' answers are proven to teach it), or
//   when the periodic proof is due and the same request
//   repeats back to back (with one request repeated, one extra message
//   would leave every later answer one request behind with nothing in them
//   to show it) or comes after a quiet spell (a keep-alive: an idle adapter
//   that no longer answers is found soon; a keep-alive that gets nothing at
//   all counts as a silent proof, and a proof follows at once).
// - Doubted: every answer is proven.
// - Copies: the first message after a command, once the copies owed came,
//   is its answer; it is proven only when its time raises a doubt.
// - OutOfStep, Restarted: before the next command a proof goes out, and
//   everything before its answer is dropped (resync).
//
// Settling a proof: when the proof's answer comes, the possible answers
// that came before it since the command went out tell:
// - one: it is the command's own (only such a proven answer teaches the
//   time judge);
// - more than one: a surplus (copies), and nothing in the order tells which
//   was the command's; the command is asked again within its own time, once
//   the pipe fell quiet (MAX_ASKS_AGAIN), or fails;
// - none, but another command's answer: the command was answered so (an
//   ECU that answers another PID or MID), unless the proof stopped it;
// - none at all, once the command's time ran out: it failed.
// A proof whose answer does not come within its wait (LinkProof::waitMs,
// never what the caller has left) counts as silent and leaves the link out
// of step: the next command proves it again, until a proof is answered or
// the adapter is given up (lost()).
//
// Beside the answers:
// - a restart (the driver tells it, before anything else looks at a
//   message: LV RESET, ERR94, its banner printed unasked; a proof's answer
//   with line ends around the identity is the proof's answer) leaves
//   nothing owed: Restarted;
// - an answer owed that comes before the next command is taken out of the
//   pipe as the late answer of its command (lateAnswer);
// - a command whose answers tell apart from the last one's (setToldApart)
//   need not wait for the answer the last still owes; should an ELM327 stop
//   the last with it ("STOPPED"), it goes again, once, and the "?" the chip
//   gives the rest of the stopped line is no answer. The answer passed over
//   may still come: a command it would answer waits for a proof;
// - the last word before the link closes (drain's lastWord) is never
//   proven.
//
// Before the proof is set (the adapter's set-up, whose settings are not
// known yet) there are no proofs: an answer is taken as it comes, a message
// that its echo, the caller's matcher or the driver (a start-up banner)
// shows to answer no command waiting is passed over, and an answer owed that
// does not come within its grace is taken as lost.
class ElmTransport {
public:
    // Longest single wait on the pipe, so that an invalidated pipe is noticed soon.
    static constexpr uint32_t SLICE_MS = 250;
    // How long the next command waits for an answer that is still owed. An
    // ELM327 ends every answer by itself: its own wait for the vehicle is at
    // most about 1 s (ATST FF), a restart about as long; a wireless link
    // adds its own delay.
    static constexpr uint32_t LATE_ANSWER_GRACE_MS = 1500;
    // The shortest wait for a proof's answer (see LinkProof).
    static constexpr uint32_t PROOF_WAIT_MS = LinkProof::WAIT_MS;
    // Sync commands written again in one proof at most (after STOPPED, a
    // restart, or a "?" for a line garbled on the way).
    static constexpr int MAX_SYNC_REWRITES = 2;
    // A command whose proof shows answers out of turn is asked again at most
    // this many times (within its own time): while every answer comes twice
    // the read may fail, but never shows another request's answer.
    static constexpr int MAX_ASKS_AGAIN = 2;
    // Answer times (from the command's write to its answer), kept apart for
    // AT commands (the adapter answers them from its own memory, in a
    // millisecond or two) and for OBD requests (the vehicle's bus and its
    // control units take tens of milliseconds, and vary). Only answers that a
    // proof settled count: one taken unproven may have been a frame sent
    // unasked, and would teach the judge to pass such frames. An answer that
    // comes in less than three quarters of the shortest of the last
    // ANSWER_TIMES proven answers of its kind may have been on its way before
    // the command reached the adapter (an answer sent twice, one left behind
    // by a queueing adapter, a frame sent unasked): it is proven at once,
    // never failed for its time. The shortest recent time is the measure, so
    // that an adapter whose answers vary (20 to 200 ms) raises few doubts.
    // Judged once JUDGED_AFTER answers of the kind are known, and only for
    // adapters whose shortest answer takes at least JUDGED_ANSWER_MS (a faster
    // one leaves nothing to tell by time; the periodic proof covers it).
    static constexpr std::size_t ANSWER_TIMES = 128;
    static constexpr std::size_t JUDGED_AFTER = 6;
    static constexpr uint32_t JUDGED_ANSWER_MS = 8;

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
    using SyncAnswer = LinkProof::IsAnswer;
    // Whether the answers of two command lines always tell by their content
    // which of the two they answer.
    using ToldApart = std::function<bool(const ByteVector& line, const ByteVector& other)>;
    // What a message (as it came) says of the adapter itself, asked first of
    // every message, with the command waiting for an answer (null: none) and
    // whether the proof's answer is owed (an identity then answers it,
    // whatever its form):
    enum class Sign {
        None,     // nothing: the message is read as usual
        Restart,  // the adapter restarted (the driver notes it): no answer of any command
        NoAnswer, // it answers none of our commands (a start-up banner)
    };
    using AdapterSign = std::function<Sign(const ByteVector& message, const ByteVector* command, bool proofOwed)>;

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
    // answer), the link is brought back in step if it is out of step (in the
    // proof's own time, whatever `maxWaitMs` is, unless `lastWord`: a last
    // command before the link closes, whose answer hardly matters), and then
    // whatever else arrived is taken out of the pipe (evidence, or a
    // restart). A caller with a time budget of its own waits at most
    // `maxWaitMs` for an owed answer. True when the link is ready for a
    // command; false when an answer is still owed (its grace goes on at the
    // next wait) or the link could not be brought back in step. `next`, when
    // given, is the line about to be written (see setToldApart). This is the
    // one place that decides whether the link is ready for a command.
    bool drain(uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS, const ByteVector* next = nullptr, bool lastWord = false);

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
    // over; an answer is proven when the link's step asks for it (see
    // above), in the proof's own time. Success (0) with a non-empty answer,
    // time-out (1: no answer the link can vouch for came in time; the
    // command failed), failure (2: the pipe is gone).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false);

    // True while the answer to the last command written has not come and is
    // still waited for.
    bool answerOwed() const { return m_answer.owed; }
    // The answer owed is waited for no more (the adapter is taken as silent).
    void forgetOwed() { m_answer.owed = false; }
    // False while the link must be brought back in step before a command.
    bool inStep() const { return !m_step.mustResync(); }
    // True once proofs in a row got no answer (see LinkProof::lost): the
    // adapter no longer takes part in the dialogue, and the connection is to
    // be given up (until the sync command is set again).
    bool lost() const;
    // Messages the pipe gave so far: a wait that adds none heard nothing.
    uint64_t messagesHeard() const { return m_heard; }
    // Commands written so far by the caller (proofs not counted), and the
    // last one.
    uint64_t commandsWritten() const { return m_commands.written; }
    const ByteVector& lastLine() const { return m_commands.last; }
    // Whether the last command got an answer that the link vouches for (an
    // error word such as "NO DATA" included), or was settled as answered by
    // another command's answer.
    bool lastAnswered() const { return m_commands.answered; }
    // How long the last answer taken took, from its command's write.
    uint32_t lastAnswerMs() const { return m_commands.answerMs; }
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
    // What one message is, decided once by classify, in this order; each
    // kind's name stands in KINDS (elmtransport.cpp).
    enum class Kind {
        Restart,    // the adapter restarted (AdapterSign): it owes nothing any more
        SyncAnswer, // the identity, unless the caller's command is the sync command
        Stray,      // no answer of any command: a bare prompt
        Banner,     // a start-up banner during the set-up (AdapterSign)
        Stopped,    // STOPPED, after a command went out while the one before may have run
        Remnant,    // "?" right after STOPPED: the chip read the rest of the stopped line
        Other,      // an answer to another command (its echo, or its content)
        Surplus,    // another answer to the command answered before (its content)
        Answer,     // a possible answer to the command waiting (while nothing waits: a surplus)
    };
    struct Seen {
        Kind kind = Kind::Answer;
        ByteVector lines; // cleaned, line breaks kept
    };
    // `waiting`: the command whose answer is waited for (null: none);
    // `next`: the command about to be written; `unasked`: the message came
    // while no command of ours waited (between commands).
    Seen classify(const ByteVector& message, const ByteVector* waiting, const ByteVector* next, bool unasked) const;
    // Classifies a message and notes whether it was STOPPED (see Remnant).
    Seen see(const ByteVector& message, const ByteVector* waiting, const ByteVector* next = nullptr,
             bool unasked = false);
    // Takes what comes beside the answers (a restart, the proof's answer owed
    // from before, evidence, a copy, a message passed over): true when the
    // message was one of them. `unasked`: no command waited.
    bool takeAside(const Seen& seen, const ByteVector& message, bool unasked);

    // The step's transitions, logged once each.
    void noteEvidence(const char* what, const ByteVector& message);
    void noteSurplus(const char* what, const ByteVector& message);
    void noteLost(const char* why);
    void noteRestart();
    // Logs a message passed over, a few in a row at most.
    void logPassedOver(const char* what, const ByteVector& message);

    // The one exchange of receive: what came since the command went out.
    struct Exchange;
    // Settles a proof whose answer came: true when the exchange is over.
    bool settleProof(Exchange& ex, ByteVector& answer);
    void startProof(Exchange& ex);
    bool askAgain(Exchange& ex);
    // Writes again what STOPPED dropped (see Exchange::again).
    void goAgain(Exchange& ex);
    // Takes the answer held as the command's own; `proven`: a proof settled it.
    void take(Exchange& ex, ByteVector& answer, bool proven);
    // Whether an answer just come must be proven before it is taken.
    bool mustProve(const Exchange& ex) const;

    // Takes whatever else waits in the pipe out of it (see drain); `next`,
    // when known, is the command about to be written.
    void drainUnasked(const ByteVector* next);
    // Waits, within `budgetMs`, for the copies still owed (see Copies): true
    // when the next command may go; copies owed and known may still come
    // ahead of its answer (receive passes them over in their place).
    bool awaitCopies(uint32_t budgetMs, const ByteVector* next);
    // A copy came in its place: the oldest original owed one is paid; how
    // late it came (learnt for the copies' wait, unless not `learn`).
    uint32_t copyCame(bool learn = true);
    // Writes the proof (unless one is still owed) and waits for its answer
    // in its own time; everything before it is dropped. `resyncing`: the link
    // was out of step (see OutOfStep); otherwise the proof settles copies or
    // is the periodic one. True when its answer came.
    bool prove(bool resyncing);
    // Brings the link back in step (see OutOfStep).
    bool resync() { return prove(true); }
    // A proof that got no answer within its wait, begun at `waitedFrom`
    // (counted unless the wait was cut by closing).
    void proofSilent(uint32_t waitedFrom);
    // Waits up to timeoutMs, in slices, for the next message of the pipe.
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);
    // Writes a line and a CR.
    void write(const ByteVector& line);
    void writeSync();

    // Whether an answer to `line` that took `tookMs` came sooner than the
    // adapter answers (see ANSWER_TIMES).
    bool looksSoon(const ByteVector& line, uint32_t tookMs) const;
    using AnswerTimes = vantrel::RecentMedian<uint32_t, ANSWER_TIMES>;
    AnswerTimes& timesOf(const ByteVector& line);
    const AnswerTimes& timesOf(const ByteVector& line) const;

    std::shared_ptr<IDataConnection> m_connection;

    // What the link knows.
    // 1. The caller's commands: the last, the one before it, when the last
    //    exchange ended and how quiet the link was before the last command,
    //    how many there were (and when the proof was set), whether the last got an answer the link
    //    vouches for; every line written lately, proofs included (the echo
    //    rule); the last command whose answer was taken, and its time;
    //    whether the next command is the last word before the link closes.
    struct Commands {
        ByteVector last;
        ByteVector before;
        uint32_t servedAt = 0;
        uint32_t quietBeforeMs = 0;
        uint64_t written = 0;
        uint64_t writtenAtSync = 0;
        bool answered = false;
        std::vector<ByteVector> recent;
        ByteVector lastTaken;
        uint32_t answerMs = 0;
        bool lastWord = false;
    } m_commands;
    // 2. The answer owed to the last command: whether it is, since when,
    //    and what is left of its grace.
    struct Answer {
        bool owed = false;
        uint32_t writtenAt = 0;
        uint32_t graceLeftMs = 0;
    } m_answer;
    // 3. The step.
    LinkStep m_step;
    // 4. The copies expected while LinkStep::copies(): when each answer
    //    taken since the pipe was last quiet came (its copy is owed), whether
    //    how many are on their way is not known (the pipe is then waited on
    //    until it falls quiet), and how long after its original each of the
    //    last copies came (the wait for a copy is learnt from them).
    struct Copies {
        std::vector<uint32_t> owedSince;
        bool unknown = false;
        uint32_t unknownSince = 0;
        vantrel::RecentMedian<uint32_t, 8> delays;
        uint32_t waitMs() const;
        void clear()
        {
            owedSince.clear();
            unknown = false;
        }
    } m_copies;
    // 5. The proof.
    LinkProof m_proof;
    // 6. The answer times per kind (see ANSWER_TIMES), and the last answer
    //    that came after its command's wait had ended.
    AnswerTimes m_commandTimes;
    AnswerTimes m_requestTimes;
    LateAnswer m_late;
    // 7. Commands written while the adapter may still run another (see
    //    setToldApart): whether the last went over an owed answer, whether a
    //    proof went over a command whose answer had not come, whether the
    //    last message was STOPPED (the chip's "?" to the rest of the stopped
    //    line may follow), whether frames of other commands were seen to
    //    come unasked while a command ran (another command's answer is then
    //    waited out), and the commands whose answers were passed over since
    //    the link was last proven in step.
    ToldApart m_toldApart;
    bool m_wroteOverOwed = false;
    bool m_proofOverCommand = false;
    bool m_afterStop = false;
    bool m_unaskedAbout = false;
    std::vector<ByteVector> m_passedOver;

    AdapterSign m_adapterSign;
    Matcher m_matcher;
    uint64_t m_heard = 0;
    // Messages passed over and logged in a row (a flood is not logged one
    // by one).
    int m_passedOverLogged = 0;
    std::atomic<bool> m_interrupted{false};
};

} // namespace obd
