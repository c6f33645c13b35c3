#include "obd/link/elmtransport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/link/adaptertext.h"

namespace obd {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char PROMPT = '>';
constexpr unsigned char LINE_BREAK = '\n';

// Lines written lately whose echo is still told apart (see m_commands.recent).
constexpr std::size_t RECENT_LINES = 8;
// Messages passed over that are logged one by one in a row; a flood of
// them is not.
constexpr int PASSED_OVER_LOGGED = 4;
// The wait for a copy: half as long again as the longest of the last copies
// took after their originals, and a little more for a jittery link; at
// least COPY_WAIT_MIN_MS, at most the grace of an answer owed.
constexpr uint32_t COPY_WAIT_MIN_MS = 100;
constexpr uint32_t COPY_WAIT_MARGIN_MS = 50;
// After STOPPED a real ELM327 reads the rest of the stopping line as a
// command and answers it "?" at once; a line written before that would stop
// that too. What goes again waits for the "?", this long at most (an adapter
// that drops the whole line says nothing more).
constexpr uint32_t REMNANT_WAIT_MS = 100;
// The commands after the proof was set whose answers are proven to teach
// the time judge (see mustProve).
constexpr uint64_t TAUGHT_WITHIN = 2 * ElmTransport::JUDGED_AFTER;
// A copy that comes within this of the proof's answer came with it.
constexpr uint32_t HELD_TOGETHER_MS = 5;
// Where how many copies are on their way is not known, the pipe is waited on
// until no message came for this long (copies keep the spacing of their
// originals, a read or two apart), or the copy wait if that is longer; and
// not longer than the grace of an answer owed in all (a flood never falls
// quiet).
constexpr uint32_t QUIET_MS = 250;

void cleanAnswer(ByteVector& answer, bool keepLineBreaks)
{
    ByteVector clean;
    clean.reserve(answer.size());
    bool pendingBreak = false;
    for (unsigned char c : answer) {
        if (c == 0x00 || c == PROMPT || c == '?')
            continue;
        if (c == CR || c == LF) {
            pendingBreak = keepLineBreaks && !clean.empty();
            continue;
        }
        if (pendingBreak) {
            clean.push_back(LINE_BREAK);
            pendingBreak = false;
        }
        clean.push_back(c);
    }
    answer = std::move(clean);
}

ByteVector cleaned(const ByteVector& message, bool keepLineBreaks)
{
    ByteVector copy = message;
    cleanAnswer(copy, keepLineBreaks);
    return copy;
}

// What is left of `budgetMs` since `startMs`.
uint32_t remainingMs(uint32_t startMs, uint32_t budgetMs)
{
    const uint32_t spent = GetTickMs() - startMs;
    return spent >= budgetMs ? 0 : budgetMs - spent;
}

// Nothing but line ends and the prompt: no answer of any command (the
// adapter answers every command with some text; one it does not know gets
// "?").
bool IsBare(const ByteVector& message)
{
    return std::all_of(message.begin(), message.end(),
                       [](unsigned char c) { return c == 0x00 || c == CR || c == LF || c == PROMPT; });
}

// What each kind of message is called in the log, indexed by
// ElmTransport::Kind, in its order.
constexpr const char* KINDS[] = {
    "Adapter restarted",
    "Identity out of turn",
    "Empty message passed over",
    "Start-up banner passed over",
    "STOPPED: the command before was stopped",
    "The chip's answer to the rest of a stopped line passed over",
    "Answer to another command passed over",
    "Another answer to the command answered before",
    "Message while no command waited",
};

// A message of nothing but what the chip says to a line it cannot read.
bool IsQuery(const ByteVector& message)
{
    return std::find(message.begin(), message.end(), '?') != message.end() &&
           std::all_of(message.begin(), message.end(),
                       [](unsigned char c) { return c == '?' || c == 0x00 || c == CR || c == LF || c == PROMPT; });
}

} // namespace

// The one exchange of receive: what came since the command went out, and
// the proof under way.
struct ElmTransport::Exchange {
    // Possible answers since the command went out: how many, the first (as
    // the caller takes it) with its time.
    struct Run {
        int count = 0;
        ByteVector first;
        uint32_t ms = 0;

        // Adds one; true when it is the first.
        bool add(ByteVector asTaken, uint32_t tookMs)
        {
            if (count++ > 0)
                return false;
            first = std::move(asTaken);
            ms = tookMs;
            return true;
        }
    };

    explicit Exchange(uint32_t timeoutMs)
        : timeoutMs(timeoutMs)
        , ownStart(GetTickMs())
    {
    }

    // The command's own time runs while its answer is waited for, not while
    // a proof's is.
    uint32_t ownLeft() const
    {
        const uint32_t spent = ownSpent + (ownPaused ? 0 : GetTickMs() - ownStart);
        return spent >= timeoutMs ? 0 : timeoutMs - spent;
    }
    void pauseOwn()
    {
        if (!ownPaused)
            ownSpent += GetTickMs() - ownStart;
        ownPaused = true;
    }
    void resumeOwn()
    {
        ownStart = GetTickMs();
        ownPaused = false;
    }

    const uint32_t timeoutMs;
    uint32_t ownStart;
    uint32_t ownSpent = 0;
    bool ownPaused = false;

    // The proof under way: when its wait began and how long it is, the
    // proofs' answers owed from before it (they come ahead of its own),
    // whether it settles a doubt, and whether it stopped the command.
    bool proving = false;
    uint32_t proofFrom = 0;
    uint32_t proofWait = 0;
    int owedBefore = 0;
    bool doubted = false;
    bool stopped = false;
    int rewrites = 0;
    // What goes again after STOPPED, once the chip answered the rest of the
    // stopped line (or REMNANT_WAIT_MS passed): the proof, or the command.
    enum class Again { Nothing, Proof, Command } again = Again::Nothing;
    uint32_t stoppedAt = 0;

    // The possible answers; of the first (the answer held), whether its
    // time raised a doubt.
    Run answers;
    bool heldSoon = false;
    // Copies owed that come ahead of the answer, in their place.
    std::size_t copiesAhead = 0;
    // Whether another command's answer came; the times the command was asked
    // again; whether an answer was taken; the messages heard before it went
    // out.
    bool otherSeen = false;
    int asks = 0;
    bool answered = false;
    uint64_t heardBefore = 0;
    // The last start-up banner passed over during the set-up: the answer
    // after all when nothing else comes (an adapter whose answers all begin
    // with a line end).
    Run banner;
};

ElmTransport::ElmTransport(std::shared_ptr<IDataConnection> connection)
    : m_connection(std::move(connection))
{
}

void ElmTransport::setSync(ByteVector command, SyncAnswer isAnswer, uint32_t usualMs)
{
    m_proof.set(std::move(command), std::move(isAnswer), usualMs, GetTickMs());
    m_commands.writtenAtSync = m_commands.written;
    m_step.reset();
    m_copies.clear();
    m_passedOver.clear();
    m_wroteOverOwed = false;
    m_proofOverCommand = false;
    m_unaskedAbout = false;
}

bool ElmTransport::lost() const
{
    return m_proof.active() && m_proof.lost(GetTickMs());
}

ElmTransport::AnswerTimes& ElmTransport::timesOf(const ByteVector& line)
{
    return IsAtCommand(line) ? m_commandTimes : m_requestTimes;
}

const ElmTransport::AnswerTimes& ElmTransport::timesOf(const ByteVector& line) const
{
    return IsAtCommand(line) ? m_commandTimes : m_requestTimes;
}

uint32_t ElmTransport::Copies::waitMs() const
{
    const uint32_t longest = delays.highest();
    return std::clamp(longest + longest / 2 + COPY_WAIT_MARGIN_MS, COPY_WAIT_MIN_MS, LATE_ANSWER_GRACE_MS);
}

// ---------------------------------------------------------------------------
// What a message is

ElmTransport::Seen ElmTransport::classify(const ByteVector& message, const ByteVector* waiting, const ByteVector* next,
                                          bool unasked) const
{
    Seen seen;
    seen.lines = cleaned(message, true);
    const auto is = [&seen](Kind kind) {
        seen.kind = kind;
        return seen;
    };
    // What the adapter says of itself comes first: a restart is a restart
    // whatever else its text could be taken for.
    if (m_adapterSign) {
        switch (m_adapterSign(message, waiting, m_proof.owed() > 0)) {
        case Sign::Restart:
            return is(Kind::Restart);
        case Sign::NoAnswer:
            return is(Kind::Banner);
        case Sign::None:
            break;
        }
    }
    // A message of nothing but line ends and a prompt answers no command;
    // read by a caller that asked nothing, it is what came.
    if ((waiting != nullptr || unasked) && IsBare(message))
        return is(Kind::Stray);
    // A real ELM327 stopped by a character reads the rest of that line as a
    // command, and answers it "?".
    if (m_afterStop && IsQuery(message))
        return is(Kind::Remnant);
    // The identity answers the proof only (or the same command written by
    // the caller).
    if (m_proof.isAnswer(seen.lines) && !(waiting != nullptr && m_proof.isCommand(*waiting)))
        return is(Kind::SyncAnswer);
    // A real ELM327 still busy with a command stops it when a character
    // comes in, and drops that line.
    if (waiting != nullptr && (m_wroteOverOwed || m_proofOverCommand) && HoldsWord(message, STOPPED_WORD))
        return is(Kind::Stopped);
    // Another command's answer: its echo names a command written before (an
    // adapter whose echo is on), or its content answers another. One that
    // answers the command answered before, after its answer was taken, is a
    // surplus: that command got two.
    const ByteVector* target = waiting != nullptr ? waiting : next;
    const ByteVector& before = m_commands.lastTaken;
    const bool answersBefore = !before.empty() && m_matcher && m_matcher(seen.lines, before) == Match::Answers;
    if (target != nullptr) {
        const std::string echo = EchoLine(seen.lines);
        const bool echoOfAnother = !echo.empty() && echo != SqueezedUpper(*target) &&
                                   std::any_of(m_commands.recent.begin(), m_commands.recent.end(),
                                               [&](const ByteVector& line) { return SqueezedUpper(line) == echo; });
        if (echoOfAnother || (m_matcher && m_matcher(seen.lines, *target) == Match::Other))
            return is(answersBefore && before != *target ? Kind::Surplus : Kind::Other);
    }
    if (unasked && answersBefore)
        return is(Kind::Surplus);
    return is(Kind::Answer);
}

ElmTransport::Seen ElmTransport::see(const ByteVector& message, const ByteVector* waiting, const ByteVector* next,
                                     bool unasked)
{
    Seen seen = classify(message, waiting, next, unasked);
    // STOPPED, whatever it stopped: the chip's "?" to the rest of the
    // stopping line may follow.
    m_afterStop = seen.kind == Kind::Stopped || HoldsWord(message, STOPPED_WORD);
    return seen;
}

bool ElmTransport::takeAside(const Seen& seen, const ByteVector& message, bool unasked)
{
    const char* name = KINDS[static_cast<int>(seen.kind)];
    switch (seen.kind) {
    case Kind::Restart:
        noteRestart();
        return true;
    case Kind::SyncAnswer:
        // A proof's answer owed from before is paid; one more is a copy: of
        // the last proof's answer while copies come (told by its content, it
        // is waited for nowhere), otherwise a surplus.
        if (m_proof.pay())
            return true;
        if (m_step.copies()) {
            logPassedOver("A copy of the identity passed over", message);
            m_step.evidence();
        } else {
            noteSurplus(name, message);
        }
        return true;
    case Kind::Stray:
        noteEvidence(name, message);
        return true;
    case Kind::Surplus:
        if (m_step.copies() && !m_copies.owedSince.empty() && !m_copies.unknown) {
            copyCame();
            return true;
        }
        noteSurplus(name, message);
        return true;
    case Kind::Banner:
    case Kind::Other:
    case Kind::Remnant:
        logPassedOver(name, message);
        return true;
    case Kind::Stopped:
    case Kind::Answer:
        break;
    }
    if (!unasked)
        return false;
    // A message while no command waits answers none: one more than some
    // command's answer, in its place a copy when copies are owed.
    if (seen.kind == Kind::Answer && m_step.copies() && !m_copies.owedSince.empty() && !m_copies.unknown) {
        copyCame();
        return true;
    }
    noteSurplus(KINDS[static_cast<int>(Kind::Answer)], message);
    return true;
}

// ---------------------------------------------------------------------------
// The step's transitions

void ElmTransport::logPassedOver(const char* what, const ByteVector& message)
{
    if (m_passedOverLogged < PASSED_OVER_LOGGED)
        LOG_INFO << what << ": " << BytesToText(cleaned(message, true));
    else if (m_passedOverLogged == PASSED_OVER_LOGGED)
        LOG_INFO << "More messages passed over; no longer logged one by one";
    if (m_passedOverLogged <= PASSED_OVER_LOGGED)
        ++m_passedOverLogged;
}

void ElmTransport::noteEvidence(const char* what, const ByteVector& message)
{
    logPassedOver(what, message);
    if (m_proof.active() && m_step.evidence())
        LOG_INFO << "Link in doubt: its answers are proven until proofs show it in step again";
}

void ElmTransport::noteSurplus(const char* what, const ByteVector& message)
{
    logPassedOver(what, message);
    if (!m_proof.active())
        return;
    if (m_step.surplus())
        LOG_INFO << "Answers come twice: each answer's copy is passed over in its place until proofs show them gone";
    // How many more are on their way is not known: the pipe is waited on
    // until it falls quiet before the next command.
    if (!m_copies.unknown) {
        m_copies.unknown = true;
        m_copies.unknownSince = GetTickMs();
    }
    m_copies.owedSince.clear();
}

uint32_t ElmTransport::copyCame(bool learn)
{
    const uint32_t delay = GetTickMs() - m_copies.owedSince.front();
    if (learn)
        m_copies.delays.add(delay);
    m_copies.owedSince.erase(m_copies.owedSince.begin());
    // Copies still come: a proof since the last one is not clean.
    m_step.evidence();
    return delay;
}

void ElmTransport::noteLost(const char* why)
{
    if (m_proof.active() && m_step.lost())
        LOG_ERROR << why << ": out of step";
}

void ElmTransport::noteRestart()
{
    m_answer.owed = false;
    m_proof.forgiveAll();
    m_wroteOverOwed = false;
    m_proofOverCommand = false;
    m_passedOver.clear();
    // The adapter dropped what it was busy with and what it had queued: the
    // link is proven before the next command (the set-up again), and no
    // answer from before the restart can come after that. Copies on their
    // way from the link still may.
    if (m_proof.active()) {
        m_step.restart();
        if (m_step.copies() && !m_copies.owedSince.empty())
            noteSurplus("Copies may still come after the restart", {});
    }
}

// ---------------------------------------------------------------------------
// Writing

void ElmTransport::write(const ByteVector& line)
{
    ByteVector out(line);
    out.push_back(CR);
    m_connection->send(out);
    if (m_commands.recent.size() == RECENT_LINES)
        m_commands.recent.erase(m_commands.recent.begin());
    m_commands.recent.push_back(line);
}

void ElmTransport::writeSync()
{
    write(m_proof.command());
    m_proof.written(GetTickMs());
}

bool ElmTransport::send(const ByteVector& line, uint32_t maxWaitMs)
{
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return false;
    }
    // A late answer to an earlier command must not be taken for the next one.
    if (!drain(maxWaitMs, &line))
        return false;
    return writeCommand(line);
}

bool ElmTransport::writeCommand(const ByteVector& line)
{
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return false;
    }
    write(line);
    m_commands.quietBeforeMs = m_commands.written == 0 ? 0 : GetTickMs() - m_commands.servedAt;
    m_answer.writtenAt = GetTickMs();
    m_commands.before = std::move(m_commands.last);
    m_commands.last = line;
    ++m_commands.written;
    m_commands.answered = false;
    m_answer.owed = true;
    m_answer.graceLeftMs = LATE_ANSWER_GRACE_MS;
    return true;
}

bool ElmTransport::sendNow(const ByteVector& line)
{
    if (!pipeValid())
        return false;
    write(line);
    m_commands.before = std::move(m_commands.last);
    m_commands.last = line;
    ++m_commands.written;
    m_commands.answered = false;
    m_answer.owed = false;
    return true;
}

// ---------------------------------------------------------------------------
// Getting the link ready for a command

bool ElmTransport::drain(uint32_t maxWaitMs, const ByteVector* next, bool lastWord)
{
    if (!m_connection)
        return false;
    m_commands.lastWord = lastWord;
    const uint32_t start = GetTickMs();
    const auto toldApart = [&](const ByteVector& line) { return m_toldApart && m_toldApart(*next, line); };
    if (m_answer.owed && !m_step.mustResync() && next && toldApart(m_commands.last) &&
        std::all_of(m_passedOver.begin(), m_passedOver.end(), toldApart)) {
        // The owed answer cannot be taken for the next command's: its
        // content names the other (see classify, which passes it over). A
        // lost answer or an adapter busy for seconds then costs the one
        // command whose answer it was, not the next one as well.
        LOG_INFO << "Answer still owed to " << BytesToText(m_commands.last) << "; the next command goes on";
        m_answer.owed = false;
        m_wroteOverOwed = true;
        m_passedOver.push_back(m_commands.last);
        drainUnasked(next);
        return true;
    }
    // The answer passed over may still come, and would answer a command
    // like it: the link is proven in step before such a command.
    if (!m_passedOver.empty() && next && !std::all_of(m_passedOver.begin(), m_passedOver.end(), toldApart)) {
        m_passedOver.clear();
        noteLost("An answer passed over may still come");
    }
    if (m_answer.owed) {
        // The adapter takes no command before its prompt; one written now
        // would get the earlier command's answer. The grace is spent across
        // the waits of several callers when each may wait less.
        const uint32_t budget = std::min(m_answer.graceLeftMs, maxWaitMs);
        ByteVector message;
        while (m_answer.owed && awaitMessage(message, remainingMs(start, budget))) {
            const Seen seen = see(message, &m_commands.last);
            if (seen.kind == Kind::Stopped) {
                // The adapter dropped the command: its answer never comes.
                logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
                m_answer.owed = false;
            } else if (!takeAside(seen, message, false)) {
                // The last command's own answer, later than its wait.
                LOG_INFO << "Late answer taken out of the pipe: " << BytesToText(seen.lines);
                m_answer.owed = false;
                m_proof.forgiveAll();
                m_late = {m_commands.written, m_commands.last, seen.lines};
                if (m_step.copies())
                    m_copies.owedSince.push_back(GetTickMs());
            }
            if (remainingMs(start, budget) == 0)
                break;
        }
        if (m_answer.owed) {
            m_answer.graceLeftMs -= std::min(m_answer.graceLeftMs, budget);
            if (m_answer.graceLeftMs > 0)
                return false;
            m_answer.owed = false;
            if (m_proof.active())
                noteLost("Adapter owes an answer that did not come");
            else
                LOG_ERROR << "Adapter owes an answer that did not come; going on";
        }
    }
    drainUnasked(next);
    if (lastWord)
        return true;
    if (m_step.mustResync()) {
        if (!resync())
            return false;
        drainUnasked(next);
    }
    if (m_step.copies() && m_proof.active())
        return awaitCopies(remainingMs(start, maxWaitMs), next);
    return true;
}

void ElmTransport::drainUnasked(const ByteVector* next)
{
    // Whatever came while no command of ours waited: a restart, a proof's
    // answer still owed, another command's answer, a copy in its place, or
    // a surplus.
    ByteVector message;
    while (m_connection->receive(message, 0)) {
        ++m_heard;
        takeAside(see(message, nullptr, next, true), message, true);
    }
}

bool ElmTransport::awaitCopies(uint32_t budgetMs, const ByteVector* next)
{
    const uint32_t start = GetTickMs();
    ByteVector message;
    while (m_step.copies() && (m_copies.unknown || !m_copies.owedSince.empty())) {
        const uint32_t now = GetTickMs();
        const uint32_t copyWait = m_copies.waitMs();
        uint32_t waitMs = 0;
        if (m_copies.unknown) {
            // Until the pipe falls quiet, within the grace.
            const uint32_t quiet = std::max(QUIET_MS, copyWait);
            const uint32_t sinceUnknown = now - m_copies.unknownSince;
            waitMs = sinceUnknown >= LATE_ANSWER_GRACE_MS ? 0 : std::min(quiet, LATE_ANSWER_GRACE_MS - sinceUnknown);
        } else {
            const uint32_t since = now - m_copies.owedSince.front();
            waitMs = since >= copyWait ? 0 : copyWait - since;
        }
        const uint32_t left = remainingMs(start, budgetMs);
        if (awaitMessage(message, std::min(waitMs, left))) {
            takeAside(see(message, nullptr, next, true), message, true);
            continue;
        }
        if (!pipeValid() || m_interrupted.load())
            return false;
        if (waitMs > left) {
            // The caller's time ran out first: copies owed and known come
            // ahead of the next answer, in their place; while how many is not
            // known, no command can go.
            return !m_copies.unknown;
        }
        if (m_copies.unknown) {
            // The pipe fell quiet: nothing is on its way. What came since the
            // surplus tells how long copies take at least.
            const uint32_t streamed = GetTickMs() - m_copies.unknownSince;
            if (m_copies.delays.count() == 0)
                m_copies.delays.add(streamed > QUIET_MS ? streamed - QUIET_MS : 0);
            m_copies.clear();
            // A copy the link holds back until the next write (one glued in
            // front of the next answer) comes before a proof's answer.
            LOG_INFO << "Pipe quiet: the link is proven before the next command";
            if (!prove(false))
                return false;
            break;
        }
        // A copy that did not come in its wait: a proof settles it.
        LOG_INFO << "A copy did not come in " << copyWait << " ms; the link is proven";
        if (!prove(false))
            return false;
        m_copies.clear();
        return true;
    }
    // The periodic proof, between commands while copies come.
    if (m_step.copies() && m_proof.due(GetTickMs()) && !prove(false))
        return false;
    return true;
}

bool ElmTransport::prove(bool resyncing)
{
    if (!pipeValid() || m_interrupted.load())
        return false;
    // A proof still unanswered is waited for rather than written again: an
    // adapter that queues commands would answer both.
    if (m_proof.mustWrite(GetTickMs()))
        writeSync();
    const uint32_t from = GetTickMs();
    const uint32_t wait = m_proof.waitMs();
    int rewrites = 0;
    // After STOPPED, the proof goes again once the chip answered the rest of
    // its stopped line (see REMNANT_WAIT_MS).
    bool again = false;
    uint32_t stoppedAt = 0;
    // A copy later than its wait, and when it came: the wait is learnt from
    // it unless it came with the proof's answer (a copy the link held back
    // until something was written tells nothing of how late copies come).
    uint32_t lateDelay = 0;
    uint32_t lateAt = 0;
    ByteVector message;
    for (;;) {
        uint32_t left = remainingMs(from, wait);
        if (again && left > 0)
            left = std::min(left, remainingMs(stoppedAt, REMNANT_WAIT_MS));
        if (!awaitMessage(message, left)) {
            if (!again || remainingMs(from, wait) == 0 || !pipeValid() || m_interrupted.load())
                break;
            again = false;
            writeSync();
            continue;
        }
        const Seen seen = see(message, nullptr);
        if (seen.kind == Kind::Remnant) {
            logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
            if (again) {
                again = false;
                writeSync();
            }
            continue;
        }
        if (seen.kind == Kind::SyncAnswer) {
            if (lateAt != 0 && GetTickMs() - lateAt >= HELD_TOGETHER_MS)
                m_copies.delays.add(lateDelay);
            m_proof.pay();
            m_proof.answered(GetTickMs() - m_proof.writtenAt(), GetTickMs());
            m_passedOverLogged = 0;
            if (resyncing ? m_step.resynced() : m_step.proofAnswered())
                LOG_INFO << "Link back in step with the adapter";
            return true;
        }
        if (seen.kind == Kind::Restart) {
            noteRestart();
        } else if (!resyncing && m_step.copies()) {
            if (!m_copies.owedSince.empty()) {
                lateDelay = copyCame(false);
                lateAt = GetTickMs();
            } else {
                m_step.evidence();
            }
            logPassedOver("A copy later than its wait dropped", message);
        } else {
            logPassedOver("Answer out of step dropped", message);
        }
        // A real ELM327 stops what it is busy with at the first character
        // that comes in and drops the line ("STOPPED"); an adapter that kept
        // an unfinished line (bytes garbled on the way) takes the proof as
        // its end and answers "?" (cleaned away); a restart drops it. Either
        // way the proof goes again: should the adapter answer both, the
        // second answer is known wherever it comes.
        if (rewrites < MAX_SYNC_REWRITES && HoldsWord(message, STOPPED_WORD)) {
            m_proof.forgive(1);
            again = true;
            stoppedAt = GetTickMs();
            ++rewrites;
        } else if (rewrites < MAX_SYNC_REWRITES && (seen.kind == Kind::Restart || seen.lines.empty())) {
            writeSync();
            ++rewrites;
        }
    }
    proofSilent(from);
    return false;
}

void ElmTransport::proofSilent(uint32_t waitedFrom)
{
    noteLost("The proof got no answer");
    if (!pipeValid() || m_interrupted.load())
        return;
    m_proof.failed(waitedFrom);
    LOG_ERROR << "Adapter did not give the proof's answer (" << m_proof.failures() << " proofs in a row)";
}

bool ElmTransport::awaitMessage(ByteVector& message, uint32_t timeoutMs)
{
    // The wait ends when its slices add up to the time-out or when the
    // library's clock says the time-out has passed, whichever comes first.
    const uint32_t start = GetTickMs();
    uint32_t remaining = timeoutMs;
    while (pipeValid() && !m_interrupted.load()) {
        const uint32_t slice = std::min(remaining, SLICE_MS);
        if (m_connection->receive(message, static_cast<long>(slice))) {
            ++m_heard;
            return true;
        }
        remaining -= slice;
        const uint32_t elapsed = GetTickMs() - start;
        remaining = elapsed >= timeoutMs ? 0 : std::min(remaining, timeoutMs - elapsed);
        if (remaining == 0)
            break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Reading an answer

bool ElmTransport::looksSoon(const ByteVector& line, uint32_t tookMs) const
{
    // See ANSWER_TIMES.
    const AnswerTimes& times = timesOf(line);
    if (times.count() < JUDGED_AFTER)
        return false;
    const uint32_t shortest = times.lowest();
    return shortest >= JUDGED_ANSWER_MS && tookMs * 4 < shortest * 3;
}

bool ElmTransport::mustProve(const Exchange& ex) const
{
    const ByteVector& line = m_commands.last;
    if (!m_proof.active() || m_proof.isCommand(line) || m_commands.lastWord)
        return false;
    if (ex.heldSoon)
        return true;
    // While copies come, each answer is the first message after its
    // command, the copies owed before it passed over in their place; where
    // how many copies are on their way is not known, the order tells
    // nothing, and a proof settles it.
    if (m_step.copies())
        return m_copies.unknown;
    if (!m_step.inStep())
        return true;
    // The first requests after the proof was set (the ECU discovery) are
    // proven: only proven answers teach the time judge, and it judges from
    // JUDGED_AFTER of them on. Not an answer faster than JUDGED_ANSWER_MS (it
    // teaches nothing the judge would judge by), nor where a proof costs more
    // than two such answers (the periodic proof teaches it then, at its own
    // small cost).
    if (!IsAtCommand(line) && timesOf(line).count() < JUDGED_AFTER &&
        m_commands.written - m_commands.writtenAtSync <= TAUGHT_WITHIN && ex.answers.ms >= JUDGED_ANSWER_MS &&
        m_proof.usualMs() <= 2 * ex.answers.ms)
        return true;
    // The periodic proof (see LinkProof::spacingMs): for the same request
    // back to back, and for a request after a quiet spell (a keep-alive),
    // which also shows soon that an idle adapter no longer answers.
    return m_proof.due(GetTickMs()) && (line == m_commands.before || m_commands.quietBeforeMs >= m_proof.spacingMs());
}

void ElmTransport::startProof(Exchange& ex)
{
    ex.pauseOwn();
    ex.owedBefore = m_proof.owed();
    // Written before the command's answer came (another command's answer
    // closed it): should the adapter still have been busy, it stops.
    m_proofOverCommand = m_answer.owed && ex.answers.count == 0;
    writeSync();
    ex.proofFrom = GetTickMs();
    ex.proofWait = m_proof.waitMs();
    ex.proving = true;
    m_answer.owed = false;
}

bool ElmTransport::askAgain(Exchange& ex)
{
    ex.resumeOwn();
    if (ex.asks == MAX_ASKS_AGAIN || ex.ownLeft() == 0 || !pipeValid())
        return false;
    // While copies come, the answers seen and the proof's have copies of
    // their own on the way: the pipe falls quiet first.
    if (m_step.copies() && !awaitCopies(ex.ownLeft(), &m_commands.last))
        return false;
    if (ex.ownLeft() == 0)
        return false;
    ++ex.asks;
    LOG_INFO << BytesToText(m_commands.last) << " asked again";
    write(m_commands.last);
    m_answer.writtenAt = GetTickMs();
    m_answer.owed = true;
    m_answer.graceLeftMs = LATE_ANSWER_GRACE_MS;
    ex.answers = {};
    ex.heldSoon = false;
    ex.otherSeen = false;
    ex.doubted = false;
    ex.stopped = false;
    ex.copiesAhead = 0;
    ex.heardBefore = m_heard;
    return true;
}

void ElmTransport::take(Exchange& ex, ByteVector& answer, bool proven)
{
    Exchange::Run& held = ex.answers;
    // Only a proven answer teaches the time judge (see ANSWER_TIMES).
    if (proven)
        timesOf(m_commands.last).add(held.ms);
    ex.answered = true;
    m_commands.answered = true;
    m_commands.lastTaken = m_commands.last;
    m_commands.answerMs = held.ms;
    if (m_step.copies())
        m_copies.owedSince.push_back(GetTickMs());
    answer = std::move(held.first);
}

bool ElmTransport::settleProof(Exchange& ex, ByteVector& answer)
{
    const uint32_t now = GetTickMs();
    m_proof.answered(now - m_proof.writtenAt(), now);
    m_passedOver.clear();
    m_wroteOverOwed = false;
    m_proofOverCommand = false;
    m_passedOverLogged = 0;
    ex.proving = false;
    const auto proofAnswered = [this] {
        if (m_step.proofAnswered())
            LOG_INFO << "Link back in step with the adapter";
    };
    const Exchange::Run& answers = ex.answers;
    if (answers.count > 1) {
        // The adapter answers a command once: one of them is a surplus, and
        // nothing in the order tells which was the command's own.
        noteSurplus("More than one answer before the proof", answers.first);
        proofAnswered();
        return !askAgain(ex);
    }
    proofAnswered();
    if (ex.stopped) {
        // The proof stopped the command while it still ran: what closed it
        // was sent unasked. It is asked again.
        return !askAgain(ex);
    }
    if (answers.count == 1) {
        // Its own answer came after another command's: frames come unasked.
        m_unaskedAbout = m_unaskedAbout || ex.otherSeen;
        take(ex, answer, true);
        return true;
    }
    // Only another command's answer came before the proof's: the adapter
    // answered this command so (an ECU that answers another PID or MID).
    if (ex.otherSeen) {
        LOG_ERROR << "Answer of " << BytesToText(m_commands.last) << " was another command's";
        m_commands.answered = true;
        if (m_step.copies())
            m_copies.owedSince.push_back(GetTickMs());
    }
    return true;
}

void ElmTransport::goAgain(Exchange& ex)
{
    const Exchange::Again again = ex.again;
    ex.again = Exchange::Again::Nothing;
    if (again == Exchange::Again::Proof) {
        writeSync();
        ex.proofFrom = GetTickMs();
        return;
    }
    write(m_commands.last);
    m_answer.writtenAt = GetTickMs();
}

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks)
{
    answer.clear();
    Exchange ex(timeoutMs);
    ex.heardBefore = m_heard;
    if (m_step.copies() && !m_copies.unknown)
        ex.copiesAhead = m_copies.owedSince.size();
    ByteVector message;
    bool done = false;
    while (!done) {
        uint32_t wait = ex.proving ? remainingMs(ex.proofFrom, ex.proofWait) : ex.ownLeft();
        if (ex.again != Exchange::Again::Nothing && wait > 0)
            wait = std::min(wait, remainingMs(ex.stoppedAt, REMNANT_WAIT_MS));
        if (!awaitMessage(message, wait)) {
            if (ex.again != Exchange::Again::Nothing && pipeValid() && !m_interrupted.load()) {
                goAgain(ex);
                continue;
            }
            if (ex.proving) {
                ex.proving = false;
                proofSilent(ex.proofFrom);
                break;
            }
            if (ex.answered || !m_answer.owed || !m_proof.active() || !pipeValid() || m_interrupted.load())
                break;
            // The command's time ran out: it no longer runs, and a proof may
            // go. It settles whether another command's answer that came in
            // place of its own was its own (an ECU that answers another PID).
            if (ex.otherSeen) {
                startProof(ex);
                continue;
            }
            // A keep-alive after a quiet spell that got nothing at all counts
            // as a silent proof, and a proof follows at once: an adapter
            // that fell silent while idle is given up soon.
            if (m_heard == ex.heardBefore && !m_commands.lastWord && !m_proof.isCommand(m_commands.last) &&
                m_commands.quietBeforeMs >= m_proof.spacingMs()) {
                m_answer.owed = false;
                proofSilent(m_answer.writtenAt);
                if (!lost())
                    resync();
            }
            break;
        }
        const ByteVector* waiting = m_answer.owed || ex.proving ? &m_commands.last : nullptr;
        const Seen seen = see(message, waiting);
        // The message as the caller takes it, and how long after the
        // command it came.
        const auto asTaken = [&] { return keepLineBreaks ? seen.lines : cleaned(message, false); };
        const auto sinceWritten = [this] { return GetTickMs() - m_answer.writtenAt; };
        switch (seen.kind) {
        case Kind::Restart:
            noteRestart();
            // An answer that came before the restart, in step as far as the
            // link knows, is the command's own; the proof that was due only
            // because its time had come is owed no more (the driver sets the
            // adapter up again before the next command). Otherwise the
            // adapter dropped the command, or the doubt stays: it failed.
            if (ex.proving && ex.answers.count == 1 && !ex.doubted) {
                take(ex, answer, false);
            } else {
                LOG_ERROR << "Adapter restarted while " << BytesToText(m_commands.last) << " waited for its answer";
            }
            ex.proving = false;
            done = true;
            continue;
        case Kind::SyncAnswer:
            if (!ex.proving) {
                takeAside(seen, message, false);
            } else if (ex.owedBefore > 0) {
                // An answer of a proof from before this one comes ahead.
                --ex.owedBefore;
                m_proof.pay();
            } else {
                m_proof.pay();
                done = settleProof(ex, answer);
            }
            continue;
        case Kind::Banner:
            logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
            ex.banner = {};
            ex.banner.add(asTaken(), sinceWritten());
            continue;
        case Kind::Stopped:
            ex.stoppedAt = GetTickMs();
            if (ex.proving) {
                // The proof stopped the command: it still ran, and what
                // closed it came unasked. The chip dropped the proof's line;
                // it goes again once the chip answered the rest of it.
                LOG_INFO << "The proof stopped " << BytesToText(m_commands.last) << "; it is asked again";
                ex.stopped = true;
                m_unaskedAbout = true;
                m_proofOverCommand = false;
                m_proof.forgive(1);
                ex.again = ex.rewrites++ < MAX_SYNC_REWRITES ? Exchange::Again::Proof : Exchange::Again::Nothing;
                continue;
            }
            // The command written over an owed answer was dropped: it goes
            // again, once.
            LOG_INFO << "Adapter stopped the command before; " << BytesToText(m_commands.last) << " goes again";
            m_wroteOverOwed = false;
            ex.again = Exchange::Again::Command;
            continue;
        case Kind::Remnant:
            logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
            if (ex.again != Exchange::Again::Nothing)
                goAgain(ex);
            continue;
        case Kind::Other:
            logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
            // The late answer of a command whose answer was passed over
            // closes nothing.
            if (m_matcher && std::any_of(m_passedOver.begin(), m_passedOver.end(), [&](const ByteVector& line) {
                    return m_matcher(seen.lines, line) == Match::Answers;
                }))
                continue;
            ex.otherSeen = true;
            // It ends with the adapter's prompt: the command is closed, and
            // in step it is the command's answer, one that does not conform,
            // unless frames were seen to come unasked while commands ran (a
            // proof then waits for the command's time). A proof settles it.
            if (!ex.proving && m_answer.owed && ex.answers.count == 0 && m_proof.active() && m_step.inStep() &&
                !m_unaskedAbout && !m_commands.lastWord && !m_proof.isCommand(m_commands.last)) {
                startProof(ex);
            }
            continue;
        case Kind::Surplus:
            if (ex.copiesAhead > 0 && !ex.proving) {
                --ex.copiesAhead;
                copyCame();
                continue;
            }
            takeAside(seen, message, false);
            continue;
        case Kind::Stray:
            takeAside(seen, message, false);
            continue;
        case Kind::Answer:
            break;
        }

        // A possible answer; while copies come, a copy owed comes first.
        if (ex.copiesAhead > 0 && !ex.proving) {
            --ex.copiesAhead;
            copyCame();
            logPassedOver("A copy passed over in its place", message);
            continue;
        }
        if (ex.answers.add(asTaken(), sinceWritten()))
            ex.heldSoon = waiting != nullptr && looksSoon(m_commands.last, ex.answers.ms);
        if (ex.proving) {
            // Proofs' answers owed from before the command come ahead of its
            // answer or not at all.
            m_proof.forgive(ex.owedBefore);
            ex.owedBefore = 0;
            continue;
        }
        m_wroteOverOwed = false;
        m_answer.owed = false;
        // A proof's answer still owed would have come ahead of this answer.
        m_proof.forgiveAll();
        if (waiting != nullptr && mustProve(ex)) {
            ex.doubted = !m_step.inStep() || ex.heldSoon;
            startProof(ex);
            continue;
        }
        take(ex, answer, false);
        done = true;
    }
    if (!ex.answered && m_answer.owed && !ex.banner.first.empty()) {
        LOG_INFO << "Nothing but a banner came for " << BytesToText(m_commands.last) << "; taken as its answer";
        ex.answers = std::move(ex.banner);
        m_answer.owed = false;
        take(ex, answer, false);
    }
    m_commands.servedAt = GetTickMs();
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return TR_FAILURE;
    }
    if (!answer.empty())
        return TR_SUCCESS;
    if (timeoutMs > 0)
        return TR_TIMEOUT;
    LOG_ERROR << "Failed to receive data";
    return TR_FAILURE;
}

} // namespace obd
