#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/recentmedian.h"
#include "obd/libobd.h"
#include "obd/link/adaptertext.h"
#include "obd/link/byteconversion.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"
#include "obd/link/linkproof.h"
#include "obd/link/linkstep.h"

namespace obd {

// Writes command lines to the adapter and reads its answers, one message of
// the byte pipe each (cut at the prompt); the adapter takes one command at a
// time and answers in order. classify says what a message is, LinkStep
// whether the link is in step and what was seen, LinkProof when a proof
// goes. Two messages are alike when their bytes are the same (a copy is
// alike to its original). A command's window is what came between its write
// and its proof's answer, which alone closes it. No count of copies decides
// anything: a copy is known by its content within reach; a later one costs
// a read asked again at most.
//
// classify, in this order: a restart or a start-up banner (AdapterSign,
// never asked of a message alike to one seen); a bare prompt; the chip's "?"
// after STOPPED; a proof's answer (unless the command waiting is that
// proof's); with a command waiting, STOPPED or another command's answer (its
// echo, or the matcher); else a possible answer.
//
// receive takes the first possible answer at once unless a doubt is raised
// (mustProve): by the step (in doubt, unasked frames about), time (too soon,
// ANSWER_TIMES), content (alike to one seen, but the latest of its command
// again in a run while no copies are about; for an AT command only while they
// are), the session's first requests (teaching the time judge) or the
// periodic proof. A doubt writes a proof once it is ready
// (LinkProof::readyAt); an ELM327 still busy stops the command ("STOPPED"):
// both go again. A proof's answer while the window holds nothing new, sooner
// than the command's longest proven time, is held till then: a new message
// first shows it a copy. settle: one possible answer (alike ones are one) is
// the command's own unless alike only to other requests' answers; else the
// one alike to nothing seen, unless unasked frames are about; else the
// command is asked again within its time, or fails. Nothing but another
// command's answer: the read fails, answered. The rest is evidence. A proof
// silent in its own wait leaves the link out of step; silent proofs give the
// adapter up (lost). A read whose caller's time ran out while its proof was
// out is a time-out, its answer the late answer.
//
// drain, between commands: an answer owed is waited for up to its grace
// (the late answer); a copy or an unasked frame raises LinkStep's flags; a
// restart or a lost answer has the link proven before the next command
// (resync). A command whose answers tell apart from the last one's
// (setToldApart) need not wait for the owed answer. A last word is never
// proven. Without proofs, an answer is taken as it comes, and one owed that
// does not come within its grace is lost.
class ElmTransport {
public:
    // Longest single wait on the pipe (an invalidated pipe is noticed soon);
    // how long the next command waits for an answer still owed (an ELM327
    // waits about 1 s for the vehicle; a wireless link adds its own delay).
    static constexpr uint32_t SLICE_MS = 250;
    static constexpr uint32_t LATE_ANSWER_GRACE_MS = 1500;
    static constexpr uint32_t PROOF_WAIT_MS = LinkProof::WAIT_MS;
    // Proofs written again in one window (after STOPPED, a restart, a "?"),
    // and times an unsettled command is asked again (in its own time), at most.
    static constexpr int MAX_SYNC_REWRITES = 2;
    static constexpr int MAX_ASKS_AGAIN = 2;
    // Proven answer times, apart for AT commands and OBD requests: an answer
    // in under three quarters of the shortest of the last ANSWER_TIMES of its
    // kind may have left before its command, and is proven. Judged once
    // JUDGED_AFTER are known, the shortest JUDGED_ANSWER_MS at least. Only
    // proven answers count (one taken unproven may be an unasked frame).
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
    // Whether the answers of two command lines always tell by their content
    // which of the two they answer.
    using ToldApart = std::function<bool(const ByteVector& line, const ByteVector& other)>;
    // What a message (as it came) says of the adapter, given the command
    // waiting (null: none) and whether a proof's answer is owed:
    enum class Sign {
        None,     // nothing: the message is read as usual
        Restart,  // the adapter restarted: no answer of any command
        NoAnswer, // it answers none of our commands (a start-up banner)
    };
    using AdapterSign = std::function<Sign(const ByteVector& message, const ByteVector* command, bool proofOwed)>;

    // The answer that came after its command's wait had ended.
    struct LateAnswer {
        uint64_t command = 0; // the command's number (see commandsWritten)
        ByteVector line;      // the command as written
        ByteVector answer;    // cleaned, line breaks kept
    };

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection)
        : m_connection(std::move(connection))
    {
    }

    // The commands that prove the link in step (one, or two whose answers
    // differ; see LinkProof); none: no proofs. The link starts in step. With
    // `teach`, the first requests' answers are proven to teach the time
    // judge: the session's, not the set-up's.
    void setProofs(std::vector<LinkProof::Command> commands, bool teach = false);
    void setToldApart(ToldApart toldApart) { m_toldApart = std::move(toldApart); }
    void setAdapterSign(AdapterSign sign) { m_adapterSign = std::move(sign); }
    void setMatcher(Matcher matcher) { m_matcher = std::move(matcher); }

    // Gets the pipe ready for `next` (see above): an answer owed is waited
    // for up to what is left of its grace and `maxWaitMs`; the rest is taken
    // out; a link out of step is proven unless `lastWord`. False when an
    // answer is still owed (its grace goes on) or no proof got its answer.
    bool drain(uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS, const ByteVector* next = nullptr, bool lastWord = false);
    // Drains the pipe, then writes the line and a CR (false: not written).
    bool send(const ByteVector& line, uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS);
    // Writes the line and a CR, owing its answer (after drain).
    bool writeCommand(const ByteVector& line) { return newCommand(line, true); }
    // Writes the line and a CR at once, owing nothing (a last word).
    bool sendNow(const ByteVector& line) { return newCommand(line, false); }
    // Waits up to timeoutMs (the command's own time) for the last command's
    // answer, Cleaned. Success with a non-empty answer; time-out (no answer
    // the link vouches for in time, or the caller's time ran out while its
    // proof was out); failure (the pipe is gone).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false);

    // Whether the answer to the last command is still waited for.
    bool answerOwed() const { return m_answer.owed; }
    // The answer owed is waited for no more (the adapter is taken as silent).
    void forgetOwed() { m_answer.owed = false; }
    // True once proofs in a row got no answer: the connection is to be
    // given up (until the proofs are set again).
    bool lost() const { return m_proof.active() && m_proof.lost(GetTickMs()); }
    // Messages the pipe gave so far: a wait that adds none heard nothing.
    uint64_t messagesHeard() const { return m_heard; }
    // Commands written by the caller (not proofs), the last, whether it got
    // an answer the link vouches for (an error word, another command's
    // answer settled as its own, too), and how long after its write.
    uint64_t commandsWritten() const { return m_commands.written; }
    const ByteVector& lastLine() const { return m_commands.last; }
    bool lastAnswered() const { return m_commands.answered; }
    uint32_t lastAnswerMs() const { return m_commands.answerMs; }
    const LateAnswer& lateAnswer() const { return m_late; }

    // Ends every wait on the pipe within a slice, and later ones at once,
    // until resume (the connection closes). Safe from another thread.
    void interrupt() { m_interrupted.store(true); }
    void resume() { m_interrupted.store(false); }
    IDataConnection* connection() { return m_connection.get(); }
    bool pipeValid() const { return m_connection && m_connection->isValid(); }

private:
    // What one message is (see classify), in its order.
    enum class Kind {
        Restart,     // the adapter restarted: it owes nothing any more
        ProofAnswer, // a proof's answer, unless the caller's command is that proof's command
        Stray,       // a bare prompt: no answer of any command
        Banner,      // a start-up banner during the set-up
        Stopped,     // STOPPED, after a command went out while the one before may have run
        Remnant,     // "?" right after STOPPED: the chip read the rest of the stopped line
        Other,       // an answer to another command (its echo, or its content)
        Answer,      // a possible answer to the command waiting
    };
    struct Seen {
        Kind kind = Kind::Answer;
        ByteVector lines;   // cleaned, line breaks kept
        int proof = -1;     // ProofAnswer: whose
        bool known = false; // alike to a message seen
    };
    // `waiting`: the command whose answer is waited for (null: none);
    // `unasked`: no command of ours waits.
    Seen classify(const ByteVector& message, const ByteVector* waiting, bool unasked);
    // Whether it answers a command whose answer was passed over (no news).
    bool answersPassedOver(const Seen& seen) const;
    // A message while no command waited, or one dropped before a proof's
    // answer: a copy, an unasked frame, a restart, or nothing.
    void aside(const Seen& seen, const ByteVector& message);
    // What a link in step cannot produce (see LinkStep), logged with `text`
    // (null: not logged); a copy `delayMs` after its original (0: not known).
    enum class Note { Doubt, Copy, Unasked };
    void note(Note what, const char* text, const ByteVector& message, uint32_t delayMs = 0);
    void noteLost(const char* why);
    void noteRestart();
    // Logs a message passed over, a few in a row at most.
    void logPassedOver(const char* what, const ByteVector& message);

    // The exchange of receive, and of a proof before the next command
    // (resync): the loop, a message, the end of a wait (false: the exchange
    // is over), and the next wait.
    struct Exchange;
    void run(Exchange& ex, ByteVector& answer);
    void onMessage(Exchange& ex, const ByteVector& message, ByteVector& answer);
    bool onQuiet(Exchange& ex, ByteVector& answer);
    uint32_t waitOf(const Exchange& ex) const;
    void onAnswer(Exchange& ex, const Seen& seen, const ByteVector& message, ByteVector& answer);
    // The pending proof's answer came: true when the exchange is over.
    bool settle(Exchange& ex, ByteVector& answer);
    // Whether the window holds one answer that may be the command's own.
    bool lone(const Exchange& ex) const;
    // Whether a message is alike to the latest answer of the last command.
    bool lastAlike(const ByteVector& message) const;
    bool mustProve(Exchange& ex, const ByteVector& message);
    void startProof(Exchange& ex);
    bool askAgain(Exchange& ex);
    // Takes a possible answer as the command's own (`proven`: by a proof).
    void take(Exchange& ex, std::size_t text, ByteVector& answer, bool proven);

    void drainUnasked()
    {
        ByteVector message;
        while (awaitMessage(message, 0))
            aside(classify(message, nullptr, true), message);
    }
    // A proof before the next command, in its own time: true when answered.
    bool resync();
    // A proof got no answer within its wait, begun at `waitedFrom`.
    void proofSilent(uint32_t waitedFrom);
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);
    void write(const ByteVector& line, bool owed);
    bool newCommand(const ByteVector& line, bool owed);

    using AnswerTimes = vantrel::RecentMedian<uint32_t, ANSWER_TIMES>;
    AnswerTimes& timesOf(const ByteVector& line) { return IsAtCommand(line) ? m_commandTimes : m_requestTimes; }
    // Whether an answer to `line` after `tookMs` came too soon (see ANSWER_TIMES).
    bool looksSoon(const ByteVector& line, uint32_t tookMs);

    std::shared_ptr<IDataConnection> m_connection;
    // The caller's commands: the last and the one before, when the last
    // exchange ended and how quiet the link was before the last command, how
    // many (and how many when the proofs were set), whether the last was
    // answered and in how long, the lines written lately (proofs too: the
    // echo rule), whether the next is the last word.
    struct Commands {
        ByteVector last;
        ByteVector before;
        uint32_t servedAt = 0;
        uint32_t quietBeforeMs = 0;
        uint64_t written = 0;
        uint64_t writtenAtProofs = 0;
        bool teach = false;
        bool answered = false;
        uint32_t answerMs = 0;
        std::vector<ByteVector> recent;
        bool lastWord = false;
    } m_commands;
    // The answer owed to the last command: whether, since when, and what is
    // left of its grace.
    struct Answer {
        bool owed = false;
        uint32_t writtenAt = 0;
        uint32_t graceLeftMs = 0;
    } m_answer;
    LinkStep m_step;
    LinkProof m_proof;
    AnswerTimes m_commandTimes;
    AnswerTimes m_requestTimes;
    LateAnswer m_late;
    ToldApart m_toldApart;
    // Commands whose answers were passed over since the link was last proven.
    std::vector<ByteVector> m_passedOver;
    bool m_afterStop = false; // the last message was STOPPED
    AdapterSign m_adapterSign;
    Matcher m_matcher;
    uint64_t m_heard = 0;
    int m_passedOverLogged = 0;
    std::atomic<bool> m_interrupted{false};
};

} // namespace obd
