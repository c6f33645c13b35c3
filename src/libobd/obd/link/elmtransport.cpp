#include "obd/link/elmtransport.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"

namespace obd {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char PROMPT = '>';
constexpr unsigned char LINE_BREAK = '\n';

// Lines written lately whose echo is still told apart (see m_commands.recent).
constexpr std::size_t RECENT_LINES = 8;
// Answers kept to tell a copy by (see m_recentAnswers): more than a copy
// half a second late at the fastest pace of reads passes.
constexpr std::size_t RECENT_ANSWERS = 48;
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

// An AT command, answered by the adapter itself, not by the vehicle.
bool IsAtCommand(const ByteVector& line)
{
    return line.size() >= 2 && (line[0] == 'A' || line[0] == 'a') && (line[1] == 'T' || line[1] == 't');
}

// Nothing but line ends and the prompt: no answer of any command (the
// adapter answers every command with some text; one it does not know gets
// "?").
bool IsBare(const ByteVector& message)
{
    return std::all_of(message.begin(), message.end(),
                       [](unsigned char c) { return c == 0x00 || c == CR || c == LF || c == PROMPT; });
}

// A line without its spaces, in capitals.
std::string Squeezed(ByteVector::const_iterator begin, ByteVector::const_iterator end)
{
    std::string text;
    for (auto it = begin; it != end; ++it) {
        if (*it != ' ')
            text.push_back(static_cast<char>(std::toupper(*it)));
    }
    return text;
}

std::string Squeezed(const ByteVector& line)
{
    return Squeezed(line.begin(), line.end());
}

bool HoldsStopped(const ByteVector& message)
{
    return BytesToText(message).find("STOPPED") != std::string::npos;
}

} // namespace

ElmTransport::ElmTransport(std::shared_ptr<IDataConnection> connection)
    : m_connection(std::move(connection))
{
}

void ElmTransport::setSync(ByteVector command, SyncAnswer isAnswer, uint32_t usualMs)
{
    m_proof.command = std::move(command);
    m_proof.isAnswer = std::move(isAnswer);
    m_proof.failed = 0;
    m_passedOver.clear();
    m_wroteOverOwed = false;
    m_proof.provenAt = GetTickMs();
    m_proof.times.clear();
    if (usualMs > 0)
        m_proof.times.add(usualMs);
    m_step = Step::InStep;
    m_proof.owed = 0;
    m_copySeen = false;
}

ElmTransport::AnswerTimes& ElmTransport::timesOf(const ByteVector& line)
{
    return IsAtCommand(line) ? m_commandTimes : m_requestTimes;
}

const ElmTransport::AnswerTimes& ElmTransport::timesOf(const ByteVector& line) const
{
    return IsAtCommand(line) ? m_commandTimes : m_requestTimes;
}

ElmTransport::Seen ElmTransport::classify(const ByteVector& message, const ByteVector* command) const
{
    // What the adapter says of itself comes first: a restart is a restart
    // whatever else its text could be taken for.
    if (m_adapterSign) {
        switch (m_adapterSign(message, command)) {
        case Sign::Restart:
            return Seen::Restart;
        case Sign::NoAnswer:
            return Seen::Banner;
        case Sign::None:
            break;
        }
    }
    // A message of nothing but line ends and a prompt answers no command;
    // read by a caller that asked nothing, it is what came.
    if (command != nullptr && IsBare(message))
        return Seen::Stray;
    const ByteVector lines = cleaned(message, true);
    // The identity answers the sync command only (or the same command
    // written by the caller).
    const bool syncWaiting = command != nullptr && !m_proof.command.empty() && *command == m_proof.command;
    if (!m_proof.command.empty() && m_proof.isAnswer && !syncWaiting && m_proof.isAnswer(lines))
        return Seen::SyncAnswer;
    if (command == nullptr)
        return Seen::Answer;
    // An adapter whose echo is on names the command it answers on the
    // answer's first line: one written before this command is not this
    // command's answer.
    const auto firstEnd = std::find(lines.begin(), lines.end(), LINE_BREAK);
    const std::string echo = Squeezed(lines.begin(), firstEnd);
    if (!echo.empty() && echo != Squeezed(*command)) {
        for (const ByteVector& line : m_commands.recent) {
            if (Squeezed(line) == echo)
                return Seen::Other;
        }
    }
    if (m_matcher && m_matcher(lines, *command) == Match::Other)
        return Seen::Other;
    return Seen::Answer;
}

bool ElmTransport::takeAside(Seen seen, const ByteVector& message, bool commandWaits)
{
    if (seen == Seen::Restart) {
        noteRestart();
        return true;
    }
    if (seen != Seen::SyncAnswer)
        return false;
    if (takeSyncAnswer())
        return true;
    // A copy of an earlier proof's answer. While a command waits, another
    // one could be taken for its proof's answer (see Copies); between
    // commands it fools no proof, and is evidence all the same.
    if (commandWaits)
        noteCopy("Identity out of turn", message);
    else
        noteEvidence("Identity out of turn", message);
    return true;
}

bool ElmTransport::takeSyncAnswer()
{
    if (m_proof.owed == 0)
        return false;
    --m_proof.owed;
    return true;
}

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
    if (m_proof.command.empty())
        return;
    if (m_step == Step::InStep) {
        LOG_INFO << "Link in doubt: its answers are proven until it is in step again";
        m_step = Step::Doubted;
    }
}

void ElmTransport::noteCopy(const char* what, const ByteVector& message)
{
    noteEvidence(what, message);
    if (m_proof.command.empty())
        return;
    m_copySeen = true;
    m_copyAt = GetTickMs();
}

bool ElmTransport::copiesAround() const
{
    return m_copySeen && GetTickMs() - m_copyAt < COPIES_MS;
}

bool ElmTransport::repeatsRecentAnswer(const ByteVector& text) const
{
    return std::find(m_recentAnswers.begin(), m_recentAnswers.end(), text) != m_recentAnswers.end();
}

void ElmTransport::rememberAnswer(const ByteVector& text)
{
    if (m_recentAnswers.size() == RECENT_ANSWERS)
        m_recentAnswers.erase(m_recentAnswers.begin());
    m_recentAnswers.push_back(text);
}

void ElmTransport::noteRestart()
{
    m_answer.owed = false;
    m_proof.owed = 0;
    m_wroteOverOwed = false;
    m_passedOver.clear();
    if (m_proof.command.empty())
        return;
    // The adapter dropped what it was busy with and what it had queued: the
    // link is proven before the next command (the set-up again), and no
    // answer from before the restart can come after that.
    m_step = Step::Restarted;
}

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
    write(m_proof.command);
    m_proof.owed = std::min(m_proof.owed + 1, MAX_SYNC_OWED);
    m_proof.writtenAt = GetTickMs();
}

uint32_t ElmTransport::proofWaitMs() const
{
    if (m_proof.times.count() == 0)
        return PROOF_WAIT_MS;
    return std::max(PROOF_WAIT_MS, 2 * m_proof.times.median());
}

uint32_t ElmTransport::silenceMs() const
{
    return std::max(SILENCE_MS, 2 * m_proof.times.median());
}

uint32_t ElmTransport::proofSpacingMs() const
{
    return std::max(PROOF_INTERVAL_MS, PROOF_COST_SHARE * m_proof.times.median());
}

void ElmTransport::proofAnswered(uint32_t tookMs)
{
    m_proof.times.add(tookMs);
    m_proof.provenAt = GetTickMs();
    m_proof.failed = 0;
    m_passedOver.clear();
    m_wroteOverOwed = false;
    m_passedOverLogged = 0;
}

void ElmTransport::proofFailed()
{
    if (m_step != Step::Restarted)
        m_step = Step::OutOfStep;
    if (!pipeValid() || m_interrupted.load())
        return;
    if (m_proof.failed++ == 0)
        m_proof.firstFailedAt = GetTickMs();
    LOG_ERROR << "Adapter did not give the sync answer (" << m_proof.failed << " proofs in a row)";
}

bool ElmTransport::lost() const
{
    return m_proof.failed >= MAX_FAILED_PROOFS && GetTickMs() - m_proof.firstFailedAt >= GIVE_UP_MS;
}

bool ElmTransport::looksSoon(const ByteVector& line, uint32_t tookMs) const
{
    // See ANSWER_TIMES.
    const AnswerTimes& times = timesOf(line);
    if (times.count() < JUDGED_AFTER)
        return false;
    const uint32_t shortest = times.lowest();
    return shortest >= JUDGED_ANSWER_MS && tookMs * 4 < shortest * 3;
}

bool ElmTransport::mustProve(const ByteVector& line, uint32_t tookMs) const
{
    if (m_proof.command.empty() || line == m_proof.command)
        return false;
    if (m_step != Step::InStep)
        return true;
    // The same request back to back: see PROOF_INTERVAL_MS.
    if (line == m_commands.before && GetTickMs() - m_proof.provenAt >= proofSpacingMs())
        return true;
    return looksSoon(line, tookMs);
}

bool ElmTransport::drain(uint32_t maxWaitMs, const ByteVector* next)
{
    if (!m_connection)
        return false;
    const uint32_t start = GetTickMs();
    const auto toldApart = [&](const ByteVector& line) { return m_toldApart && m_toldApart(*next, line); };
    if (m_answer.owed && !mustResync() && next && toldApart(m_commands.last) &&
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
        if (!m_proof.command.empty()) {
            m_step = Step::OutOfStep;
        }
    }
    if (m_answer.owed) {
        // The adapter takes no command before its prompt; one written now
        // would get the earlier command's answer. The grace is spent across
        // the waits of several callers when each may wait less.
        const uint32_t budget = std::min(m_answer.graceLeftMs, maxWaitMs);
        ByteVector message;
        while (m_answer.owed && awaitMessage(message, remainingMs(start, budget))) {
            const Seen seen = classify(message, &m_commands.last);
            if (takeAside(seen, message, true)) {
                // A restart, or a sync answer.
            } else if (seen == Seen::Stray) {
                noteEvidence("Empty message passed over", message);
            } else if (seen == Seen::Banner) {
                logPassedOver("Start-up banner passed over", message);
            } else {
                // The last command's own answer, later than its wait.
                ByteVector late = cleaned(message, true);
                LOG_INFO << "Late answer taken out of the pipe: " << BytesToText(late);
                rememberAnswer(late);
                m_answer.owed = false;
                m_proof.owed = 0;
                m_late = {m_commands.written, m_commands.last, std::move(late)};
            }
            if (remainingMs(start, budget) == 0)
                break;
        }
        if (m_answer.owed) {
            m_answer.graceLeftMs -= std::min(m_answer.graceLeftMs, budget);
            if (m_answer.graceLeftMs > 0)
                return false;
            m_answer.owed = false;
            if (m_proof.command.empty()) {
                LOG_ERROR << "Adapter owes an answer that did not come; going on";
            } else {
                LOG_ERROR << "Adapter owes an answer that did not come: out of step";
                m_step = Step::OutOfStep;
            }
        }
    }
    drainUnasked(next);
    if (mustResync()) {
        if (!resync(remainingMs(start, maxWaitMs)))
            return false;
        drainUnasked(next);
    }
    return true;
}

void ElmTransport::drainUnasked(const ByteVector* next)
{
    // Whatever came while no command of ours waited: a restart, a sync
    // answer still expected, or evidence.
    ByteVector message;
    while (m_connection->receive(message, 0)) {
        if (takeAside(classify(message, nullptr), message, false))
            continue;
        // A copy of the last answer, right behind it, can be taken for no
        // later command's; one of an older answer was on its way long
        // enough to be (see m_recentAnswers). An answer that names another
        // command than the next one (a frame the car sends unasked) can be
        // taken for nothing of the next one.
        const ByteVector text = cleaned(message, true);
        if (repeatsRecentAnswer(text) && (m_recentAnswers.empty() || m_recentAnswers.back() != text))
            noteCopy("Copy of an earlier answer while no command waited", message);
        else if (next != nullptr && m_matcher && m_matcher(text, *next) == Match::Other)
            logPassedOver("Answer to another command while no command waited", message);
        else
            noteEvidence("Message while no command waited", message);
    }
}

bool ElmTransport::resync(uint32_t budgetMs)
{
    if (budgetMs == 0 || !pipeValid())
        return false;
    const uint32_t start = GetTickMs();
    // A sync command still unanswered is waited for rather than written
    // again: an adapter that queues commands would answer both.
    if (m_proof.owed == 0 || GetTickMs() - m_proof.writtenAt >= SYNC_LOST_MS)
        writeSync();
    const uint32_t budget = std::min(budgetMs, proofWaitMs());
    int rewrites = 0;
    bool answered = false;
    ByteVector message;
    while (awaitMessage(message, remainingMs(start, budget))) {
        const Seen seen = classify(message, nullptr);
        answered = true;
        if (seen == Seen::SyncAnswer) {
            takeSyncAnswer();
            proofAnswered(GetTickMs() - m_proof.writtenAt);
            LOG_INFO << "Link back in step with the adapter";
            // After a restart nothing from before can come; otherwise what
            // was owed may still, and the answers are proven a while.
            m_step = m_step == Step::Restarted ? Step::InStep : Step::Doubted;
            return true;
        }
        if (seen == Seen::Restart) {
            noteRestart();
            m_proof.owed = 0;
        } else {
            logPassedOver("Answer out of step dropped", message);
            rememberAnswer(cleaned(message, true));
        }
        // A real ELM327 stops what it is busy with at the first character
        // that comes in and drops the line ("STOPPED"); an adapter that kept
        // an unfinished line (bytes garbled on the way) takes the sync
        // command as its end and answers "?" (cleaned away); a restart drops
        // it. Either way the sync command goes again: should the adapter
        // answer both, the second answer is known wherever it comes.
        if (rewrites < MAX_SYNC_REWRITES &&
            (seen == Seen::Restart || cleaned(message, false).empty() || HoldsStopped(message))) {
            writeSync();
            ++rewrites;
        }
        if (remainingMs(start, budget) == 0)
            break;
    }
    // A proof that got no identity leaves the link out of step: the next
    // command tries again. It counts towards giving the link up when the
    // adapter answered something else, or when it was left unanswered for
    // long enough to call it silence (a caller whose time ran short may have
    // cut it sooner).
    if (answered || budget >= silenceMs())
        proofFailed();
    else if (m_step != Step::Restarted)
        m_step = Step::OutOfStep;
    return false;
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

bool ElmTransport::awaitMessage(ByteVector& message, uint32_t timeoutMs)
{
    // The wait ends when its slices add up to the time-out or when the
    // library's clock says the time-out has passed, whichever comes first.
    const uint32_t start = GetTickMs();
    uint32_t remaining = timeoutMs;
    while (pipeValid() && !m_interrupted.load()) {
        const uint32_t slice = std::min(remaining, SLICE_MS);
        if (m_connection->receive(message, static_cast<long>(slice)))
            return true;
        remaining -= slice;
        const uint32_t elapsed = GetTickMs() - start;
        remaining = elapsed >= timeoutMs ? 0 : std::min(remaining, timeoutMs - elapsed);
        if (remaining == 0)
            break;
    }
    return false;
}

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks)
{
    answer.clear();
    // The command's own time runs while its answer is waited for, not while
    // a proof is (see PROOF_WAIT_MS).
    uint32_t ownStart = GetTickMs();
    uint32_t ownSpent = 0;
    bool ownPaused = false;
    const auto ownLeft = [&] {
        const uint32_t spent = ownSpent + (ownPaused ? 0 : GetTickMs() - ownStart);
        return spent >= timeoutMs ? 0 : timeoutMs - spent;
    };
    // The proof under way: how long it is waited for, how many sync answers
    // owed from before it come ahead of its own, how many proofs in a row
    // the answer held has had, and how many possible answers had come when
    // the last one went out.
    bool proving = false;
    bool doubted = false; // the proof settles a doubt, not the periodic one
    uint32_t proofWait = 0;
    int owedBefore = 0;
    int proofs = 0;
    int candidatesAtProof = 0;
    // The possible answers since the command went out: how many; the first
    // of them, its time, whether that time raised a doubt and whether it
    // read like an answer that came before; whether the others read the
    // same, and whether one of them read like an earlier answer. Whether an
    // answer to another command came; how many times the command was asked
    // again.
    int candidates = 0;
    ByteVector held;
    uint32_t heldMs = 0;
    bool heldSoon = false;
    bool heldRepeats = false;
    bool allAlike = true;
    bool repeatSeen = false;
    bool otherSeen = false;
    bool answered = false;
    int asks = 0;
    // Once another command's answer came: until when the command's own is
    // waited for before a proof settles it (see OTHER_WAIT_MS).
    bool otherPending = false;
    uint32_t otherDueAt = 0;
    // A start-up banner passed over during the set-up: the answer after all
    // when nothing else comes (an adapter whose answers all begin with a
    // line end).
    ByteVector banner;

    const auto startProof = [&] {
        if (!ownPaused) {
            ownSpent += GetTickMs() - ownStart;
            ownPaused = true;
        }
        owedBefore = m_proof.owed;
        writeSync();
        proofWait = proofWaitMs();
        proving = true;
        ++proofs;
        candidatesAtProof = candidates;
        m_answer.owed = false;
    };
    // An answer the link vouches for.
    const auto take = [&] {
        timesOf(m_commands.last).add(heldMs);
        answer = std::move(held);
        answered = true;
        m_commands.answered = true;
    };
    // Asks the command again, in what is left of its own time: false when
    // it does not go out.
    const auto askAgain = [&] {
        ownStart = GetTickMs();
        ownPaused = false;
        if (asks == MAX_ASKS_AGAIN || ownLeft() == 0 || !pipeValid())
            return false;
        ++asks;
        LOG_INFO << BytesToText(m_commands.last) << " asked again";
        write(m_commands.last);
        m_answer.writtenAt = GetTickMs();
        m_answer.owed = true;
        m_answer.graceLeftMs = LATE_ANSWER_GRACE_MS;
        candidates = 0;
        held.clear();
        heldSoon = false;
        heldRepeats = false;
        allAlike = true;
        repeatSeen = false;
        otherSeen = false;
        proofs = 0;
        doubted = false;
        otherPending = false;
        return true;
    };

    ByteVector message;
    for (;;) {
        uint32_t wait = proving ? remainingMs(m_proof.writtenAt, proofWait) : ownLeft();
        if (!proving && otherPending) {
            const uint32_t now = GetTickMs();
            wait = std::min(wait, otherDueAt > now ? otherDueAt - now : 0);
        }
        if (!awaitMessage(message, wait)) {
            // The command's own answer did not come in its usual time after
            // another command's: the proof tells whether that was its own.
            if (!proving && otherPending && m_answer.owed && ownLeft() > 0 && pipeValid() && !m_interrupted.load()) {
                otherPending = false;
                doubted = true;
                startProof();
                continue;
            }
            break;
        }
        const ByteVector* command = m_answer.owed || proving ? &m_commands.last : nullptr;
        const Seen seen = classify(message, command);
        if (seen == Seen::Restart) {
            noteRestart();
            // An answer that came before the restart, in step as far as the
            // link knows, is the command's own; the proof that was due only
            // because its time had come is owed no more (the driver sets the
            // adapter up again before the next command). Otherwise the
            // adapter dropped the command, or the doubt stays: it failed.
            if (proving && candidates == 1 && !doubted) {
                proving = false;
                take();
                break;
            }
            LOG_ERROR << "Adapter restarted while " << BytesToText(m_commands.last) << " waited for its answer";
            proving = false;
            break;
        }
        if (seen == Seen::SyncAnswer) {
            if (!proving || owedBefore > 0) {
                // A sync answer owed from before this command, or a copy of
                // an earlier proof's answer.
                if (proving)
                    --owedBefore;
                takeAside(seen, message, true);
                continue;
            }
            takeSyncAnswer();
            proofAnswered(GetTickMs() - m_proof.writtenAt);
            proving = false;
            if (proofs == 2 && candidates != candidatesAtProof) {
                // An answer came between two proofs: the first proof's
                // answer was a copy, and so may the answer held be.
                noteCopy("An answer between two proofs", message);
                if (askAgain())
                    continue;
                break;
            }
            if (candidates == 1 || (candidates > 1 && allAlike)) {
                // The answer before the proof's is the command's own (or a
                // copy of it). One that reads like an earlier answer could
                // be a copy, and a copy of a proof's answer behind it would
                // make it look proven: when copies are about, or its time
                // raised the doubt, a second proof settles it.
                if (heldRepeats && proofs == 1 && (heldSoon || copiesAround())) {
                    doubted = true;
                    startProof();
                    continue;
                }
                if (candidates > 1)
                    noteEvidence("The same answer more than once before the proof", message);
                if (m_step == Step::Doubted && !copiesAround()) {
                    LOG_INFO << "Link back in step with the adapter";
                    m_step = Step::InStep;
                }
                take();
                break;
            }
            if (candidates == 0) {
                // Only another command's answer came before the proof's: the
                // adapter answered this command so (an ECU that answers
                // another PID).
                LOG_ERROR << "Answer of " << BytesToText(m_commands.last) << " was another command's";
                m_commands.answered = true;
                break;
            }
            // Different answers: one of them was out of turn, and nothing
            // tells which. Everything up to here is taken; the command is
            // asked again. One that read like an earlier answer shows copies
            // on the way.
            if (repeatSeen)
                noteCopy("Answers out of turn before the proof, one like an earlier one", message);
            else
                noteEvidence("Answers out of turn before the proof", message);
            if (askAgain())
                continue;
            break;
        }
        if (seen == Seen::Stray) {
            noteEvidence("Empty message passed over", message);
            continue;
        }
        if (seen == Seen::Banner) {
            logPassedOver("Start-up banner passed over", message);
            banner = cleaned(message, keepLineBreaks);
            continue;
        }
        if (seen == Seen::Other) {
            logPassedOver("Answer to another command passed over", message);
            otherSeen = true;
            // Whether the command's own answer is still to come, or this was
            // it (an ECU that answers another PID): the own answer is waited
            // for as long as it usually takes, then a proof tells.
            if (!proving && !otherPending && m_answer.owed && !m_proof.command.empty() &&
                m_commands.last != m_proof.command) {
                otherPending = true;
                otherDueAt = m_answer.writtenAt + std::max(OTHER_WAIT_MS, 2 * timesOf(m_commands.last).median());
            }
            continue;
        }
        // A possible answer. A real ELM327 still busy with the command
        // before stops it when this one comes in, and drops this one: it
        // goes again, once.
        if (m_answer.owed && m_wroteOverOwed && HoldsStopped(message)) {
            LOG_INFO << "Adapter stopped the command before; " << BytesToText(m_commands.last) << " goes again";
            m_wroteOverOwed = false;
            write(m_commands.last);
            m_answer.writtenAt = GetTickMs();
            continue;
        }
        // While copies of earlier messages are known to come (a link that
        // sends what it carries twice), an answer that reads like an earlier
        // one is taken for a copy: only one that reads new is the command's.
        // A reading that does not change goes unread while they come; a
        // copy is never shown for it.
        const ByteVector text = cleaned(message, true);
        const bool repeated = command != nullptr && repeatsRecentAnswer(text);
        rememberAnswer(text);
        if (repeated && copiesAround()) {
            noteCopy("Copy of an earlier answer passed over", message);
            continue;
        }
        ++candidates;
        repeatSeen = repeatSeen || repeated;
        ByteVector asTaken = keepLineBreaks ? text : cleaned(message, false);
        if (candidates == 1) {
            held = std::move(asTaken);
            heldMs = GetTickMs() - m_answer.writtenAt;
            heldSoon = command != nullptr && looksSoon(m_commands.last, heldMs);
            heldRepeats = repeated;
        } else if (asTaken != held) {
            allAlike = false;
        }
        if (proving) {
            if (owedBefore > 0) {
                // Sync answers owed from before the command come ahead of
                // its answer or not at all.
                m_proof.owed -= owedBefore;
                owedBefore = 0;
            }
            continue;
        }
        m_wroteOverOwed = false;
        m_answer.owed = false;
        // A sync answer still owed would have come ahead of this answer.
        m_proof.owed = 0;
        if (command != nullptr && mustProve(m_commands.last, heldMs)) {
            doubted = m_step != Step::InStep || heldSoon;
            startProof();
            continue;
        }
        take();
        break;
    }
    if (!answered && m_answer.owed && !banner.empty()) {
        LOG_INFO << "Nothing but a banner came for " << BytesToText(m_commands.last) << "; taken as its answer";
        held = std::move(banner);
        heldMs = GetTickMs() - m_answer.writtenAt;
        m_answer.owed = false;
        take();
    }
    if (proving) {
        // The proof got no identity: nothing that came can be vouched for.
        proofFailed();
    } else if (!answered && otherSeen && m_answer.owed && !m_proof.command.empty()) {
        m_answer.owed = false;
        m_step = Step::OutOfStep;
    }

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
