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
// Messages kept to tell a copy by (see m_recent): a copy comes within a few
// hundred milliseconds of its original, a few reads later; a reading that
// comes back to a value after more messages than these reads as new.
constexpr std::size_t RECENT_MESSAGES = 24;
// Of them, the last few: a copy of one of these comes a read or two later,
// while a reading comes back to a value after more.
constexpr std::size_t JUST_SEEN = 6;
// Commands whose last answer is kept (see Seen::justSeen).
constexpr std::size_t LAST_ANSWERS = 8;
// Messages passed over that are logged one by one in a row; a flood of
// them is not.
constexpr int PASSED_OVER_LOGGED = 4;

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

// What each kind of message is called in the log, and whether it is
// evidence that the link is out of step (and of copies) when it comes beside
// the answers. Indexed by
// ElmTransport::Kind, in its order.
struct KindRow {
    const char* name;
    bool evidence;
    bool copy;
};
constexpr KindRow KINDS[] = {
    {"Adapter restarted", false, false},
    {"Identity out of turn", true, true},
    {"Empty message passed over", true, false},
    {"Start-up banner passed over", false, false},
    {"STOPPED: the command before was stopped", false, false},
    {"Answer to another command passed over", false, false},
    {"Another answer to the command answered before", true, false},
    {"Copy of an earlier message passed over", true, true},
    {"Message while no command waited", true, false},
};

} // namespace

// The one exchange of receive: what came since the command went out, and
// the proof under way.
struct ElmTransport::Exchange {
    // Messages of one sort since the command went out: how many, the first
    // (as the caller takes it, and as seen) with its time, and whether the
    // others read the same.
    struct Run {
        int count = 0;
        ByteVector first;
        ByteVector lines;
        uint32_t ms = 0;
        bool same = true;

        // Adds one; true when it is the first.
        bool add(ByteVector asTaken, const ByteVector& seenLines, uint32_t tookMs)
        {
            if (count++ > 0) {
                same = same && asTaken == first;
                return false;
            }
            first = std::move(asTaken);
            lines = seenLines;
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
    // whether it settles a doubt, and how many proofs went out for the
    // answer held.
    bool proving = false;
    uint32_t proofFrom = 0;
    uint32_t proofWait = 0;
    int owedBefore = 0;
    bool doubted = false;
    int proofs = 0;

    // The possible answers; of the first (the answer held), whether its
    // time raised a doubt, whether it read like one of the last few messages
    // (a copy on its way) and whether like an earlier one.
    Run answers;
    bool heldSoon = false;
    bool heldJustSeen = false;
    bool heldRepeats = false;
    // The messages that read like a recent one, passed over as copies while
    // copies are about.
    Run alikes;
    // Whether another command's answer came; the times the command was asked
    // again; whether an answer was taken.
    bool otherSeen = false;
    int asks = 0;
    bool answered = false;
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
    m_step.reset();
    m_passedOver.clear();
    m_wroteOverOwed = false;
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
    // The identity answers the proof only (or the same command written by
    // the caller).
    if (m_proof.isAnswer(seen.lines) && !(waiting != nullptr && m_proof.isCommand(*waiting)))
        return is(Kind::SyncAnswer);
    // A real ELM327 still busy with the command before stops it when the
    // next one comes in, and drops the next one.
    if (waiting != nullptr && m_wroteOverOwed && HoldsWord(message, STOPPED_WORD))
        return is(Kind::Stopped);
    // Another command's answer: its echo names a command written before (an
    // adapter whose echo is on), or its content answers another. One that
    // answers the command answered before, after its answer was taken, is a
    // surplus: that command got two.
    const ByteVector* target = waiting != nullptr ? waiting : next;
    if (target != nullptr) {
        const std::string echo = EchoLine(seen.lines);
        const bool echoOfAnother = !echo.empty() && echo != SqueezedUpper(*target) &&
                                   std::any_of(m_commands.recent.begin(), m_commands.recent.end(),
                                               [&](const ByteVector& line) { return SqueezedUpper(line) == echo; });
        if (echoOfAnother || (m_matcher && m_matcher(seen.lines, *target) == Match::Other)) {
            const ByteVector& before = m_commands.lastTaken;
            const bool surplus =
                !before.empty() && before != *target && m_matcher && m_matcher(seen.lines, before) == Match::Answers;
            return is(surplus ? Kind::Surplus : Kind::Other);
        }
    }
    // A copy reads like an earlier message. While nothing waits, a message
    // that reads like one, or that answers the command just answered, can
    // only be one more than that command's answer. The adapter's own
    // answers ("OK") read alike whatever command they answer: a copy of one
    // tells nothing of the command waiting.
    seen.repeats = waiting != nullptr && !IsAtCommand(*waiting) && remembered(seen.lines);
    // A copy on its way reads like one of the last few messages, other than
    // the command's own last answer (a reading that did not change).
    if (seen.repeats) {
        const auto tail = m_recent.end() - static_cast<std::ptrdiff_t>(std::min(m_recent.size(), JUST_SEEN));
        const auto last = std::find_if(m_commands.lastAnswers.begin(), m_commands.lastAnswers.end(),
                                       [&](const auto& entry) { return entry.first == *waiting; });
        seen.justSeen = std::find(tail, m_recent.end(), seen.lines) != m_recent.end() &&
                        last != m_commands.lastAnswers.end() && last->second != seen.lines;
    }
    if (unasked) {
        if (remembered(seen.lines))
            return is(Kind::Copy);
        const ByteVector& before = m_commands.lastTaken;
        if (!before.empty() && m_matcher && m_matcher(seen.lines, before) == Match::Answers)
            return is(Kind::Surplus);
        return is(Kind::Answer);
    }
    // While copies are about, one that reads like a recent message is taken
    // for a copy and passed over; should nothing else come in the command's
    // time, a proof tells it was the command's own (a reading that did not
    // change: see settleProof). Otherwise readings repeat (an engine at
    // idle) and raise no doubt.
    if (m_step.copies() && seen.repeats)
        return is(Kind::Copy);
    return is(Kind::Answer);
}

ElmTransport::Seen ElmTransport::see(const ByteVector& message, const ByteVector* waiting, const ByteVector* next,
                                     bool unasked)
{
    Seen seen = classify(message, waiting, next, unasked);
    if (seen.kind != Kind::SyncAnswer && seen.kind != Kind::Restart && seen.kind != Kind::Banner && !seen.lines.empty())
        remember(seen.lines);
    return seen;
}

void ElmTransport::remember(const ByteVector& lines)
{
    // A message that keeps coming (a frame the car repeats) takes one place.
    const auto known = std::find(m_recent.begin(), m_recent.end(), lines);
    if (known != m_recent.end())
        m_recent.erase(known);
    else if (m_recent.size() == RECENT_MESSAGES)
        m_recent.erase(m_recent.begin());
    m_recent.push_back(lines);
}

bool ElmTransport::remembered(const ByteVector& lines) const
{
    return std::find(m_recent.begin(), m_recent.end(), lines) != m_recent.end();
}

bool ElmTransport::takeAside(const Seen& seen, const ByteVector& message)
{
    const KindRow& row = KINDS[static_cast<int>(seen.kind)];
    switch (seen.kind) {
    case Kind::Restart:
        noteRestart();
        return true;
    case Kind::SyncAnswer:
        // A proof's answer owed from before is paid; one more is a copy.
        if (!m_proof.pay())
            noteEvidence(row.name, message, row.copy);
        return true;
    case Kind::Stray:
    case Kind::Surplus:
    case Kind::Copy:
        noteEvidence(row.name, message, row.copy);
        return true;
    case Kind::Banner:
    case Kind::Other:
        logPassedOver(row.name, message);
        return true;
    case Kind::Stopped:
    case Kind::Answer:
        break;
    }
    return false;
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

void ElmTransport::noteEvidence(const char* what, const ByteVector& message, bool copy)
{
    logPassedOver(what, message);
    if (m_proof.active() && m_step.evidence(copy))
        LOG_INFO << "Link in doubt: its answers are proven until proofs show it in step again";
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
    m_passedOver.clear();
    // The adapter dropped what it was busy with and what it had queued: the
    // link is proven before the next command (the set-up again), and no
    // answer from before the restart can come after that.
    if (m_proof.active())
        m_step.restart();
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
            if (!takeAside(seen, message)) {
                // The last command's own answer, later than its wait.
                LOG_INFO << "Late answer taken out of the pipe: " << BytesToText(seen.lines);
                m_answer.owed = false;
                m_proof.forgiveAll();
                m_late = {m_commands.written, m_commands.last, seen.lines};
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
    if (m_step.mustResync() && !lastWord) {
        if (!resync())
            return false;
        drainUnasked(next);
    }
    return true;
}

void ElmTransport::drainUnasked(const ByteVector* next)
{
    // Whatever came while no command of ours waited: a restart, a proof's
    // answer still owed, another command's answer, or evidence.
    ByteVector message;
    while (m_connection->receive(message, 0)) {
        ++m_heard;
        const Seen seen = see(message, nullptr, next, true);
        if (!takeAside(seen, message))
            noteEvidence(KINDS[static_cast<int>(Kind::Answer)].name, message);
    }
}

bool ElmTransport::resync()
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
    ByteVector message;
    while (awaitMessage(message, remainingMs(from, wait))) {
        const Seen seen = see(message, nullptr);
        if (seen.kind == Kind::SyncAnswer) {
            m_proof.pay();
            m_proof.answered(GetTickMs() - m_proof.writtenAt(), GetTickMs());
            m_passedOverLogged = 0;
            if (m_step.resynced())
                LOG_INFO << "Link back in step with the adapter";
            return true;
        }
        if (seen.kind == Kind::Restart)
            noteRestart();
        else
            logPassedOver("Answer out of step dropped", message);
        // A real ELM327 stops what it is busy with at the first character
        // that comes in and drops the line ("STOPPED"); an adapter that kept
        // an unfinished line (bytes garbled on the way) takes the proof as
        // its end and answers "?" (cleaned away); a restart drops it. Either
        // way the proof goes again: should the adapter answer both, the
        // second answer is known wherever it comes.
        if (rewrites < MAX_SYNC_REWRITES &&
            (seen.kind == Kind::Restart || seen.lines.empty() || HoldsWord(message, STOPPED_WORD))) {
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
    if (!m_proof.active() || m_proof.isCommand(line))
        return false;
    if (!m_step.inStep() || ex.heldSoon || ex.heldJustSeen)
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
    writeSync();
    ex.proofFrom = GetTickMs();
    ex.proofWait = m_proof.waitMs();
    ex.proving = true;
    ++ex.proofs;
    m_answer.owed = false;
}

bool ElmTransport::askAgain(Exchange& ex)
{
    ex.resumeOwn();
    if (ex.asks == MAX_ASKS_AGAIN || ex.ownLeft() == 0 || !pipeValid())
        return false;
    ++ex.asks;
    LOG_INFO << BytesToText(m_commands.last) << " asked again";
    write(m_commands.last);
    m_answer.writtenAt = GetTickMs();
    m_answer.owed = true;
    m_answer.graceLeftMs = LATE_ANSWER_GRACE_MS;
    ex.answers = {};
    ex.heldSoon = false;
    ex.heldJustSeen = false;
    ex.heldRepeats = false;
    ex.alikes = {};
    ex.otherSeen = false;
    ex.doubted = false;
    ex.proofs = 0;
    return true;
}

void ElmTransport::take(Exchange& ex, ByteVector& answer)
{
    Exchange::Run& held = ex.answers;
    timesOf(m_commands.last).add(held.ms);
    ex.answered = true;
    m_commands.answered = true;
    m_commands.lastTaken = m_commands.last;
    auto& answers = m_commands.lastAnswers;
    const auto known =
        std::find_if(answers.begin(), answers.end(), [&](const auto& entry) { return entry.first == m_commands.last; });
    if (known != answers.end())
        answers.erase(known);
    else if (answers.size() == LAST_ANSWERS)
        answers.erase(answers.begin());
    answers.emplace_back(m_commands.last, held.lines);
    m_commands.answerMs = held.ms;
    answer = std::move(held.first);
}

bool ElmTransport::settleProof(Exchange& ex, ByteVector& answer)
{
    const uint32_t now = GetTickMs();
    m_proof.answered(now - m_proof.writtenAt(), now);
    m_passedOver.clear();
    m_wroteOverOwed = false;
    m_passedOverLogged = 0;
    ex.proving = false;
    const auto proofAnswered = [this] {
        if (m_step.proofAnswered())
            LOG_INFO << "Link back in step with the adapter";
    };
    // Copies come in the order and at the spacing of what they copy: the
    // copy of an answer that was proven comes with the copy of its proof's
    // answer right behind it, which would settle the proof written for the
    // first copy. An answer held that read like an earlier message and was
    // in doubt (it came sooner than the adapter answers, read like one of the
    // last few, or the link was in doubt) is therefore proven twice:
    // whatever comes between the two proofs' answers shows the first was a
    // copy.
    const Exchange::Run& answers = ex.answers;
    const Exchange::Run& alikes = ex.alikes;
    const bool heldLikeRecent =
        answers.count > 0 ? ex.heldRepeats && (ex.heldJustSeen || ex.doubted) : alikes.count > 0;
    if (heldLikeRecent && ex.proofs == 1 && answers.same && pipeValid() && !m_interrupted.load()) {
        startProof(ex);
        return false;
    }
    if (answers.count > 0 && answers.same) {
        // The answer before the proof's is the command's own (or a copy of
        // it). What was passed over beside it as like a recent message was
        // a copy (the adapter answers a command once): copies still come,
        // and this proof is not clean.
        if (answers.count > 1)
            noteEvidence("The same answer more than once before the proof", answers.first, true);
        else if (alikes.count > 0)
            noteEvidence("A copy came beside the answer", alikes.first, true);
        proofAnswered();
        take(ex, answer);
        return true;
    }
    if (answers.count == 0 && alikes.count > 0 && !ex.otherSeen && alikes.same) {
        // Only what read like a recent message came, and nothing else before
        // the proof's answer: it was the command's own, a reading that did
        // not change (twice: the same answer and its copy).
        if (alikes.count > 1)
            noteEvidence("The same answer more than once before the proof", alikes.first, true);
        proofAnswered();
        ex.answers = std::move(ex.alikes);
        take(ex, answer);
        return true;
    }
    if (answers.count == 0) {
        proofAnswered();
        // Only another command's answer came before the proof's: the
        // adapter answered this command so (an ECU that answers another PID).
        if (ex.otherSeen) {
            LOG_ERROR << "Answer of " << BytesToText(m_commands.last) << " was another command's";
            m_commands.answered = true;
        }
        return true;
    }
    // Different answers: one of them was out of turn, and nothing tells
    // which. Everything up to here is taken; the command is asked again.
    noteEvidence("Answers out of turn before the proof", answers.first, true);
    proofAnswered();
    return !askAgain(ex);
}

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks)
{
    answer.clear();
    Exchange ex(timeoutMs);
    ByteVector message;
    bool done = false;
    while (!done) {
        const uint32_t wait = ex.proving ? remainingMs(ex.proofFrom, ex.proofWait) : ex.ownLeft();
        if (!awaitMessage(message, wait)) {
            if (ex.proving) {
                ex.proving = false;
                proofSilent(ex.proofFrom);
                break;
            }
            // The command's time ran out: it no longer runs, and a proof may
            // go. It settles whether what came in place of its answer was its
            // own: another command's answer (an ECU that answers another
            // PID), or what read like a copy (a reading that did not change).
            if (!ex.answered && m_answer.owed && (ex.otherSeen || ex.alikes.count > 0) && m_proof.active() &&
                pipeValid() && !m_interrupted.load()) {
                startProof(ex);
                continue;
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
                take(ex, answer);
            } else {
                LOG_ERROR << "Adapter restarted while " << BytesToText(m_commands.last) << " waited for its answer";
            }
            ex.proving = false;
            done = true;
            continue;
        case Kind::SyncAnswer:
            if (!ex.proving) {
                takeAside(seen, message);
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
            logPassedOver(KINDS[static_cast<int>(seen.kind)].name, message);
            ex.banner = {};
            ex.banner.add(asTaken(), seen.lines, sinceWritten());
            continue;
        case Kind::Other:
            logPassedOver(KINDS[static_cast<int>(seen.kind)].name, message);
            ex.otherSeen = true;
            continue;
        case Kind::Stopped:
            // The command written over an owed answer was dropped: it goes
            // again, once.
            LOG_INFO << "Adapter stopped the command before; " << BytesToText(m_commands.last) << " goes again";
            m_wroteOverOwed = false;
            write(m_commands.last);
            m_answer.writtenAt = GetTickMs();
            continue;
        case Kind::Copy:
            if (waiting != nullptr) {
                logPassedOver("An answer like a recent message passed over while copies come", message);
                ex.alikes.add(asTaken(), seen.lines, sinceWritten());
                continue;
            }
            takeAside(seen, message);
            continue;
        case Kind::Stray:
        case Kind::Surplus:
            takeAside(seen, message);
            continue;
        case Kind::Answer:
            break;
        }

        // A possible answer.
        if (ex.answers.add(asTaken(), seen.lines, sinceWritten())) {
            ex.heldSoon = waiting != nullptr && looksSoon(m_commands.last, ex.answers.ms);
            ex.heldJustSeen = seen.justSeen;
            ex.heldRepeats = seen.repeats;
        }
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
        take(ex, answer);
        done = true;
    }
    if (!ex.answered && m_answer.owed && !ex.banner.first.empty()) {
        LOG_INFO << "Nothing but a banner came for " << BytesToText(m_commands.last) << "; taken as its answer";
        ex.answers = std::move(ex.banner);
        m_answer.owed = false;
        take(ex, answer);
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
