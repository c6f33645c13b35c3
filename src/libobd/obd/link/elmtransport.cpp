#include "obd/link/elmtransport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/link/adaptertext.h"

namespace obd {

namespace {

// Lines written lately whose echo is told apart; messages passed over that
// are logged one by one in a row.
constexpr std::size_t RECENT_LINES = 8;
constexpr int PASSED_OVER_LOGGED = 4;
// After STOPPED a real ELM327 reads the rest of the stopping line as a
// command and answers it "?" at once; what goes again waits for that "?",
// this long at most (an adapter that drops the whole line says nothing).
constexpr uint32_t REMNANT_WAIT_MS = 100;
// The session's first commands, whose answers teach the time judge.
constexpr uint64_t TAUGHT_WITHIN = 2 * ElmTransport::JUDGED_AFTER;

// What is left until the tick `at` (the ticks wrap).
uint32_t UntilMs(uint32_t at)
{
    const auto left = static_cast<int32_t>(at - GetTickMs());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// Each ElmTransport::Kind's name in the log.
constexpr const char* KINDS[] = {
    "Adapter restarted",
    "A proof's answer out of turn",
    "Empty message passed over",
    "Start-up banner passed over",
    "STOPPED: the command before was stopped",
    "The chip's answer to the rest of a stopped line passed over",
    "Answer to another command passed over",
    "Message while no command waited",
};

} // namespace

// What came since the command went out (its window), and the proof under
// way. A proof before the next command (resync) has no command.
struct ElmTransport::Exchange {
    // A possible answer, one per text, in the order they came.
    struct Text {
        ByteVector message; // as it came
        ByteVector asTaken; // as the caller takes it
        uint32_t ms = 0;    // after the command's write
        bool known = false; // alike to a message seen before the window
        bool soon = false;  // sooner than the adapter answers
    };
    // The proof: none; due (written once ready); written, waited for until
    // `waitUntil`; or answered while the window held nothing new, settled at
    // `waitUntil` unless a new message shows it a copy.
    enum class Proof { None, Due, Written, Answered };
    // What goes again after STOPPED, once the chip answered the rest of the
    // stopped line (or REMNANT_WAIT_MS passed).
    enum class Again { Nothing, Proof, Command };

    Exchange(uint32_t timeoutMs, bool keepLineBreaks, bool resync, uint64_t heard)
        : keepLineBreaks(keepLineBreaks)
        , resync(resync)
        , ownUntil(GetTickMs() + timeoutMs)
        , heardBefore(heard)
    {
    }

    // The command's own time runs while its answer is waited for, not while
    // a proof's is (paused: what was left).
    uint32_t ownLeft() const { return paused ? *paused : UntilMs(ownUntil); }
    void pauseOwn() { paused = ownLeft(); }
    void resumeOwn()
    {
        ownUntil = GetTickMs() + ownLeft();
        paused.reset();
    }

    const bool keepLineBreaks;
    const bool resync;
    const uint32_t startedAt = GetTickMs();
    uint32_t ownUntil;
    std::optional<uint32_t> paused;
    uint64_t heardBefore; // messages heard before the command went out
    std::vector<Text> texts;
    std::optional<ByteVector> other; // another command's answer came (the last)
    bool stopped = false;            // the proof stopped the command
    bool doubted = false;            // the step or time had it proven
    Proof proof = Proof::None;
    uint32_t waitUntil = 0;
    uint32_t proofCame = 0;
    bool held = false; // settled once the command's own answer could no longer come
    int rewrites = 0;
    Again again = Again::Nothing;
    uint32_t stoppedAt = 0;
    int asks = 0;
    bool done = false;
    bool answered = false;
    bool proven = false;
    ByteVector taken; // the answer taken, as it came
    // The last start-up banner passed over during the set-up: the answer
    // after all when nothing else comes (an adapter whose answers all begin
    // with a line end).
    std::optional<Text> banner;
};

void ElmTransport::setProofs(std::vector<LinkProof::Command> commands, bool teach)
{
    m_proof.set(std::move(commands), GetTickMs());
    m_commands.writtenAtProofs = m_commands.written;
    m_commands.teach = teach;
    m_step.reset();
    m_passedOver.clear();
}

ElmTransport::Seen ElmTransport::classify(const ByteVector& message, const ByteVector* waiting, bool unasked)
{
    // After STOPPED, whatever it stopped, the chip's "?" may follow.
    const bool afterStop = std::exchange(m_afterStop, HoldsWord(message, STOPPED_WORD));
    Seen seen{Kind::Answer, Cleaned(message, true), -1, m_step.alike(message, GetTickMs()) != nullptr};
    const auto is = [&seen](Kind kind) {
        seen.kind = kind;
        return seen;
    };
    // What the adapter says of itself comes first; a message alike to one
    // seen may be a copy of an earlier banner (a real restart shows itself
    // in what follows it).
    const Sign sign =
        m_adapterSign && !seen.known ? m_adapterSign(message, waiting, m_proof.pending() >= 0) : Sign::None;
    if (sign != Sign::None)
        return is(sign == Sign::Restart ? Kind::Restart : Kind::Banner);
    // Read by a caller that asked nothing, a bare prompt is what came.
    if ((waiting != nullptr || unasked) && IsBare(message))
        return is(Kind::Stray);
    if (afterStop && seen.lines.empty() && !IsBare(message))
        return is(Kind::Remnant);
    seen.proof = m_proof.answerOf(seen.lines);
    if (seen.proof >= 0 && !(waiting != nullptr && m_proof.isCommand(*waiting)))
        return is(Kind::ProofAnswer);
    seen.proof = -1;
    if (waiting == nullptr)
        return seen;
    // A real ELM327 still busy stops the command when a character comes in.
    if (HoldsWord(message, STOPPED_WORD))
        return is(Kind::Stopped);
    const std::string echo = EchoLine(seen.lines);
    const bool echoOfAnother = !echo.empty() && echo != SqueezedUpper(*waiting) &&
                               std::any_of(m_commands.recent.begin(), m_commands.recent.end(),
                                           [&](const ByteVector& line) { return SqueezedUpper(line) == echo; });
    if (echoOfAnother || (m_matcher && m_matcher(seen.lines, *waiting) == Match::Other))
        return is(Kind::Other);
    return seen;
}

bool ElmTransport::answersPassedOver(const Seen& seen) const
{
    return m_matcher && std::any_of(m_passedOver.begin(), m_passedOver.end(), [&](const ByteVector& line) {
               return m_matcher(seen.lines, line) == Match::Answers;
           });
}

void ElmTransport::aside(const Seen& seen, const ByteVector& message)
{
    const char* name = KINDS[static_cast<int>(seen.kind)];
    if (seen.kind == Kind::Restart)
        return noteRestart();
    if (seen.kind == Kind::ProofAnswer)
        m_proof.stale(seen.proof, GetTickMs());
    if (seen.kind == Kind::Stray || seen.kind == Kind::Stopped || seen.kind == Kind::ProofAnswer)
        return note(seen.kind == Kind::ProofAnswer ? Note::Copy : Note::Doubt, name, message);
    if (seen.kind == Kind::Banner)
        m_step.see(message, GetTickMs());
    if (seen.kind == Kind::Banner || seen.kind == Kind::Remnant)
        return logPassedOver(name, message);
    const uint32_t now = GetTickMs();
    const LinkStep::Seen* original = m_step.alike(message, now);
    if (answersPassedOver(seen))
        return logPassedOver(KINDS[static_cast<int>(Kind::Other)], message);
    // A repeat of a message that answered nothing (an unasked frame whose
    // value came round again) tells nothing of how late copies come.
    if (original != nullptr)
        note(Note::Copy, "A copy passed over", message, original->answered.empty() ? 0 : now - original->at);
    else
        note(Note::Unasked, name, message);
    m_step.see(message, now);
}

void ElmTransport::logPassedOver(const char* what, const ByteVector& message)
{
    if (m_passedOverLogged < PASSED_OVER_LOGGED)
        LOG_INFO << what << ": " << BytesToText(Cleaned(message, true));
    else if (m_passedOverLogged == PASSED_OVER_LOGGED)
        LOG_INFO << "More messages passed over; no longer logged one by one";
    m_passedOverLogged = std::min(m_passedOverLogged + 1, PASSED_OVER_LOGGED + 1);
}

void ElmTransport::note(Note what, const char* text, const ByteVector& message, uint32_t delayMs)
{
    if (text != nullptr)
        logPassedOver(text, message);
    if (!m_proof.active())
        return;
    const uint32_t now = GetTickMs();
    if (what == Note::Doubt && m_step.evidence())
        LOG_INFO << "Link in doubt: its answers are proven until proofs show it in step again";
    if (what == Note::Copy && m_step.copy(delayMs, now))
        LOG_INFO << "Copies come: an answer alike to one seen is proven until proofs show them gone";
    if (what == Note::Unasked && m_step.unaskedFrame(now))
        LOG_INFO << "Frames come unasked: every answer is proven until proofs show them gone";
}

void ElmTransport::noteLost(const char* why)
{
    if (!m_proof.active())
        LOG_ERROR << why << "; going on";
    else if (m_step.lost())
        LOG_ERROR << why << ": out of step";
}

void ElmTransport::noteRestart()
{
    // The adapter dropped what it was busy with and what it had queued.
    m_answer.owed = false;
    m_passedOver.clear();
    m_proof.restarted();
    if (m_proof.active())
        m_step.restart();
}

void ElmTransport::write(const ByteVector& line, bool owed)
{
    ByteVector out(line);
    out.push_back(0x0D);
    m_connection->send(out);
    if (m_commands.recent.size() == RECENT_LINES)
        m_commands.recent.erase(m_commands.recent.begin());
    m_commands.recent.push_back(line);
    if (!owed)
        return;
    m_proof.lineWritten();
    m_answer = {true, GetTickMs(), LATE_ANSWER_GRACE_MS};
}

bool ElmTransport::send(const ByteVector& line, uint32_t maxWaitMs)
{
    return (!pipeValid() || drain(maxWaitMs, &line)) && writeCommand(line);
}

bool ElmTransport::newCommand(const ByteVector& line, bool owed)
{
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return false;
    }
    m_commands.quietBeforeMs = m_commands.written == 0 ? 0 : GetTickMs() - m_commands.servedAt;
    m_commands.before = std::exchange(m_commands.last, line);
    ++m_commands.written;
    m_commands.answered = false;
    m_answer.owed = false;
    write(line, owed);
    return true;
}

bool ElmTransport::drain(uint32_t maxWaitMs, const ByteVector* next, bool lastWord)
{
    if (!m_connection)
        return false;
    m_commands.lastWord = lastWord;
    const auto toldApart = [&](const ByteVector& line) { return m_toldApart && m_toldApart(*next, line); };
    const bool allToldApart = next && std::all_of(m_passedOver.begin(), m_passedOver.end(), toldApart);
    if (m_answer.owed && !m_step.mustResync() && allToldApart && toldApart(m_commands.last)) {
        // The owed answer cannot be taken for the next command's (classify
        // passes it over): a lost answer costs its own command only. What
        // came meanwhile (a copy held since) is proven.
        LOG_INFO << "Answer still owed to " << BytesToText(m_commands.last) << "; the next command goes on";
        note(Note::Doubt, nullptr, {});
        m_answer.owed = false;
        m_passedOver.push_back(m_commands.last);
        drainUnasked();
        return true;
    }
    // An answer passed over may still come, and would answer this command.
    if (!m_passedOver.empty() && next && !allToldApart) {
        m_passedOver.clear();
        noteLost("An answer passed over may still come");
    }
    // The adapter takes no command before its prompt. The grace is spent
    // across the waits of several callers when each may wait less.
    const uint32_t budget = std::min(m_answer.graceLeftMs, maxWaitMs);
    const uint32_t until = GetTickMs() + budget;
    ByteVector message;
    while (m_answer.owed && awaitMessage(message, UntilMs(until))) {
        const Seen seen = classify(message, &m_commands.last, false);
        if (seen.kind == Kind::Stopped) {
            // The adapter dropped the command: its answer never comes.
            logPassedOver(KINDS[static_cast<int>(seen.kind)], message);
            m_answer.owed = false;
        } else if (seen.kind != Kind::Answer || (seen.known && m_proof.active() && !lastAlike(message))) {
            aside(seen, message);
        } else {
            LOG_INFO << "Late answer taken out of the pipe: " << BytesToText(seen.lines);
            m_answer.owed = false;
            m_late = {m_commands.written, m_commands.last, seen.lines};
            m_step.see(message, GetTickMs(), m_commands.last);
        }
        if (UntilMs(until) == 0)
            break;
    }
    if (m_answer.owed) {
        m_answer.graceLeftMs -= std::min(m_answer.graceLeftMs, budget);
        if (m_answer.graceLeftMs > 0)
            return false;
        m_answer.owed = false;
        noteLost("Adapter owes an answer that did not come");
    }
    drainUnasked();
    if (lastWord || !m_step.mustResync())
        return true;
    if (!resync())
        return false;
    drainUnasked();
    return true;
}

bool ElmTransport::resync()
{
    if (!pipeValid() || m_interrupted.load())
        return false;
    Exchange ex(0, false, true, m_heard);
    startProof(ex);
    ByteVector none;
    run(ex, none);
    return ex.done && !m_step.mustResync();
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
    // Slices until the time-out, by their sum or by the library's clock.
    const uint32_t until = GetTickMs() + timeoutMs;
    uint32_t remaining = timeoutMs;
    while (pipeValid() && !m_interrupted.load()) {
        const uint32_t slice = std::min(remaining, SLICE_MS);
        if (m_connection->receive(message, static_cast<long>(slice))) {
            ++m_heard;
            return true;
        }
        remaining = std::min(remaining - slice, UntilMs(until));
        if (remaining == 0)
            break;
    }
    return false;
}

bool ElmTransport::looksSoon(const ByteVector& line, uint32_t tookMs)
{
    const AnswerTimes& times = timesOf(line);
    const uint32_t shortest = times.lowest();
    return times.count() >= JUDGED_AFTER && shortest >= JUDGED_ANSWER_MS && tookMs * 4 < shortest * 3;
}

bool ElmTransport::lastAlike(const ByteVector& message) const
{
    const LinkStep::Latest* latest = m_step.latest(m_commands.last);
    return latest != nullptr && latest->message == message;
}

bool ElmTransport::mustProve(Exchange& ex, const ByteVector& message)
{
    const ByteVector& line = m_commands.last;
    if (!m_proof.active() || m_proof.isCommand(line) || m_commands.lastWord)
        return false;
    const Exchange::Text& first = ex.texts.front();
    // The step, time or content (see above; every AT command says "OK").
    const bool sameAgain = lastAlike(message) && m_step.latest(line)->run && !m_step.copies();
    ex.doubted = !m_step.inStep() || m_step.unasked() || first.soon;
    if (ex.doubted || (first.known && !sameAgain && (m_step.copies() || !IsAtCommand(line))))
        return true;
    // The session's first requests teach the time judge (not an answer it
    // would not judge, nor where a proof costs more than two such answers).
    if (m_commands.teach && !IsAtCommand(line) && timesOf(line).count() < JUDGED_AFTER &&
        m_commands.written - m_commands.writtenAtProofs <= TAUGHT_WITHIN && first.ms >= JUDGED_ANSWER_MS &&
        m_proof.usualMs() <= 2 * first.ms)
        return true;
    // The periodic proof: one extra message would leave the same request
    // back to back one behind with nothing to show it; a keep-alive shows
    // soon that an idle adapter no longer answers.
    return m_proof.due(GetTickMs()) && (line == m_commands.before || m_commands.quietBeforeMs >= m_proof.spacingMs());
}

void ElmTransport::startProof(Exchange& ex)
{
    ex.pauseOwn();
    m_answer.owed = false;
    ex.proof = Exchange::Proof::Due;
    if (ex.resync && m_proof.reopen(GetTickMs())) {
        ex.proof = Exchange::Proof::Written;
        ex.waitUntil = GetTickMs() + m_proof.waitMs();
    }
}

bool ElmTransport::askAgain(Exchange& ex)
{
    ex.resumeOwn();
    if (ex.asks == MAX_ASKS_AGAIN || ex.ownLeft() == 0 || !pipeValid())
        return false;
    ++ex.asks;
    LOG_INFO << BytesToText(m_commands.last) << " asked again";
    write(m_commands.last, true);
    ex.texts.clear();
    ex.other.reset();
    ex.stopped = ex.doubted = false;
    ex.heardBefore = m_heard;
    return true;
}

void ElmTransport::take(Exchange& ex, std::size_t text, ByteVector& answer, bool proven)
{
    Exchange::Text& taken = ex.texts[text];
    if (proven)
        timesOf(m_commands.last).add(taken.ms);
    ex.answered = ex.done = true;
    ex.proven = proven;
    ex.taken = taken.message;
    m_answer.owed = false;
    m_commands.answered = true;
    m_commands.answerMs = taken.ms;
    m_step.see(taken.message, GetTickMs(), m_commands.last);
    answer = std::move(taken.asTaken);
}

bool ElmTransport::lone(const Exchange& ex) const
{
    // Unless alike to another request's answer only ("NO DATA" of another
    // PID; every AT command says "OK").
    return ex.texts.size() == 1 && !(ex.texts[0].known && !IsAtCommand(m_commands.last) &&
                                     m_step.onlyOthersAlike(ex.texts[0].message, m_commands.last, GetTickMs()));
}

bool ElmTransport::settle(Exchange& ex, ByteVector& answer)
{
    const uint32_t now = GetTickMs();
    m_proof.answered(ex.proofCame);
    m_passedOver.clear();
    m_passedOverLogged = 0;
    ex.proof = Exchange::Proof::None;
    if (ex.resync) {
        if (m_step.resynced())
            LOG_INFO << "Link back in step with the adapter";
        return true;
    }
    // New: alike to nothing seen before the window, and not too soon (the
    // late answer of a command before).
    std::vector<std::size_t> news;
    for (std::size_t i = 0; i < ex.texts.size(); ++i) {
        if (!ex.texts[i].known && !ex.texts[i].soon)
            news.push_back(i);
    }
    // Stopped by the proof, the command still ran: what came was unasked.
    std::optional<std::size_t> chosen;
    if (!ex.stopped && lone(ex))
        chosen = 0;
    else if (!ex.stopped && news.size() == 1 && !m_step.unasked())
        chosen = news.front();
    // What else came is evidence (this proof is not clean).
    for (std::size_t i = 0; i < ex.texts.size(); ++i) {
        if (chosen != i && ex.texts[i].known)
            note(Note::Copy, "A copy in the window passed over", ex.texts[i].message);
        else if (chosen != i && (news.size() > 1 || ex.stopped))
            note(Note::Unasked, "A message in the window passed over", ex.texts[i].message);
    }
    if (ex.other && (chosen || ex.stopped))
        note(Note::Unasked, nullptr, {});
    // Held and taken: should it have been a copy (the proof's answer too),
    // the command's own answer is still on its way.
    if (chosen && ex.held)
        note(Note::Doubt, nullptr, {});
    if (m_step.proofAnswered(now))
        LOG_INFO << "Link back in step with the adapter";
    if (!m_step.copies())
        m_proof.copiesGone();
    if (chosen) {
        take(ex, *chosen, answer, true);
        return true;
    }
    // Alike to another request's answer only: should it come again, it is
    // this one's.
    if (ex.texts.size() == 1 && !ex.stopped)
        m_step.see(ex.texts[0].message, now, m_commands.last);
    if (!ex.texts.empty() || ex.stopped)
        return !askAgain(ex);
    // Only another command's answer: the adapter answered this one so.
    if (ex.other) {
        LOG_ERROR << "Answer of " << BytesToText(m_commands.last) << " was another command's";
        m_commands.answered = true;
        m_step.see(*ex.other, now, m_commands.last);
    }
    return true;
}

void ElmTransport::onAnswer(Exchange& ex, const Seen& seen, const ByteVector& message, ByteVector& answer)
{
    const uint32_t now = GetTickMs();
    const auto same = std::find_if(ex.texts.begin(), ex.texts.end(),
                                   [&](const Exchange::Text& text) { return text.message == message; });
    if (same != ex.texts.end()) {
        // The same message twice: one of them answers no command. After the
        // proof's write it may have been held till then: its delay counts
        // from there (the link's own wait is not the copy's).
        const uint32_t from = m_answer.writtenAt + same->ms;
        const bool held = ex.proof == Exchange::Proof::Written && static_cast<int32_t>(m_proof.writtenAt() - from) > 0;
        note(Note::Copy, "A copy in the window passed over", message, now - (held ? m_proof.writtenAt() : from));
    } else {
        const uint32_t ms = now - m_answer.writtenAt;
        ex.texts.push_back({message, ex.keepLineBreaks ? seen.lines : Cleaned(message, false), ms, seen.known,
                            looksSoon(m_commands.last, ms)});
    }
    m_step.see(message, now);
    if (ex.proof == Exchange::Proof::Answered && !ex.texts.back().known) {
        // The command's own answer after the proof's: that was a copy.
        note(Note::Copy, KINDS[static_cast<int>(Kind::ProofAnswer)], {});
        m_proof.stale(m_proof.pending(), ex.proofCame);
        ex.proof = Exchange::Proof::Written;
        ex.waitUntil = now + m_proof.waitMs();
    }
    // The window is closed by the proof's answer only.
    if (ex.proof != Exchange::Proof::None)
        return;
    if (m_answer.owed && mustProve(ex, message))
        startProof(ex);
    else
        take(ex, 0, answer, false);
}

uint32_t ElmTransport::waitOf(const Exchange& ex) const
{
    using Proof = Exchange::Proof;
    const uint32_t wait = ex.proof == Proof::None  ? ex.ownLeft()
                          : ex.proof == Proof::Due ? UntilMs(m_proof.readyAt(m_step.copyDelayMs()))
                                                   : UntilMs(ex.waitUntil);
    return ex.again == Exchange::Again::Nothing ? wait : std::min(wait, UntilMs(ex.stoppedAt + REMNANT_WAIT_MS));
}

bool ElmTransport::onQuiet(Exchange& ex, ByteVector& answer)
{
    using Proof = Exchange::Proof;
    if (ex.again == Exchange::Again::Proof || ex.proof == Proof::Due) {
        const int kind = m_proof.next();
        write(m_proof.command(kind), false);
        m_proof.written(kind, GetTickMs());
        ex.proof = Proof::Written;
        ex.waitUntil = GetTickMs() + m_proof.waitMs();
        ex.again = Exchange::Again::Nothing;
        return true;
    }
    if (ex.again == Exchange::Again::Command) {
        write(m_commands.last, true);
        ex.again = Exchange::Again::Nothing;
        return true;
    }
    if (ex.proof == Proof::Written) {
        proofSilent(m_proof.writtenAt());
        return false;
    }
    if (ex.proof == Proof::Answered) {
        ex.held = true;
        ex.done = settle(ex, answer);
        return true;
    }
    // The command's time ran out: a proof may go, settling whether another
    // command's answer in place of its own was its own.
    if (ex.answered || !m_answer.owed || !m_proof.active())
        return false;
    if (ex.other) {
        startProof(ex);
        return true;
    }
    // A keep-alive that got nothing at all counts as a silent proof, and a
    // proof follows: an adapter silent while idle is given up soon.
    if (m_heard == ex.heardBefore && !m_commands.lastWord && !m_proof.isCommand(m_commands.last) &&
        m_commands.quietBeforeMs >= m_proof.spacingMs()) {
        m_answer.owed = false;
        proofSilent(m_answer.writtenAt);
        if (!lost())
            resync();
    }
    return false;
}

void ElmTransport::onMessage(Exchange& ex, const ByteVector& message, ByteVector& answer)
{
    using Proof = Exchange::Proof;
    const bool waits = !ex.resync && (m_answer.owed || ex.proof != Proof::None);
    const Seen seen = classify(message, waits ? &m_commands.last : nullptr, ex.resync);
    const char* name = KINDS[static_cast<int>(seen.kind)];
    switch (seen.kind) {
    case Kind::Restart:
        noteRestart();
        if (ex.resync) {
            // The restart dropped the proof: it goes again.
            if (ex.proof == Proof::Written && ex.rewrites++ < MAX_SYNC_REWRITES)
                ex.proof = Proof::Due;
            return;
        }
        // An answer before the restart, no doubt raised by the step or
        // time, is the command's own (or a copy of its last): the driver sets
        // the adapter up again. Otherwise the command failed.
        if (ex.proof != Proof::None && lone(ex) && !ex.doubted)
            take(ex, 0, answer, false);
        else
            LOG_ERROR << "Adapter restarted while " << BytesToText(m_commands.last) << " waited for its answer";
        ex.done = true;
        return;
    case Kind::ProofAnswer:
        if (ex.proof != Proof::Written || seen.proof != m_proof.pending())
            return aside(seen, message);
        ex.proofCame = GetTickMs();
        // Nothing new in the window, and the command's own answer may still
        // come (its longest proven time, an odd one aside): held.
        if (!ex.resync && std::all_of(ex.texts.begin(), ex.texts.end(), [](const auto& t) { return t.known; })) {
            const AnswerTimes& times = timesOf(m_commands.last);
            ex.waitUntil = m_answer.writtenAt + std::min(times.highest(), 2 * times.median());
            if (UntilMs(ex.waitUntil) > 0) {
                ex.proof = Proof::Answered;
                return;
            }
        }
        ex.done = settle(ex, answer);
        return;
    case Kind::Banner:
        // Seen: its copy is known as one.
        logPassedOver(name, message);
        m_step.see(message, GetTickMs());
        ex.banner = Exchange::Text{message, ex.keepLineBreaks ? seen.lines : Cleaned(message, false),
                                   GetTickMs() - m_answer.writtenAt};
        return;
    case Kind::Stopped:
        ex.stoppedAt = GetTickMs();
        if (ex.proof == Proof::Written) {
            // The proof stopped the command, and the chip dropped its line.
            LOG_INFO << "The proof stopped " << BytesToText(m_commands.last) << "; it is asked again";
            ex.stopped = true;
            if (ex.rewrites++ < MAX_SYNC_REWRITES)
                ex.again = Exchange::Again::Proof;
            return;
        }
        // The command written over an owed answer was dropped: it goes again.
        LOG_INFO << "Adapter stopped the command before; " << BytesToText(m_commands.last) << " goes again";
        ex.again = Exchange::Again::Command;
        return;
    case Kind::Remnant:
        logPassedOver(name, message);
        if (ex.again != Exchange::Again::Nothing)
            ex.stoppedAt -= REMNANT_WAIT_MS;
        return;
    case Kind::Stray:
        return note(Note::Doubt, name, message);
    case Kind::Other:
        logPassedOver(name, message);
        m_step.see(message, GetTickMs());
        // A late answer passed over, or a copy, closes nothing (but the
        // answer an ECU gave this command before).
        if (answersPassedOver(seen))
            return;
        if (seen.known && !lastAlike(message))
            return note(Note::Copy, "A copy passed over", message);
        ex.other = message;
        // In step it closed the command: proven at once, unless frames come
        // unasked (the proof then waits for the command's time).
        if (ex.proof == Proof::None && m_answer.owed && ex.texts.empty() && m_proof.active() && m_step.inStep() &&
            !m_step.unasked() && !m_commands.lastWord && !m_proof.isCommand(m_commands.last))
            startProof(ex);
        return;
    case Kind::Answer:
        break;
    }
    if (!ex.resync)
        return onAnswer(ex, seen, message, answer);
    // Dropped before the proof's answer. The proof goes again after STOPPED
    // (once the chip answered the rest of the line) or a "?" (a line garbled
    // on the way took the proof as its end).
    if (ex.proof == Proof::Written && ex.again == Exchange::Again::Nothing &&
        (seen.lines.empty() || HoldsWord(message, STOPPED_WORD)) && ex.rewrites++ < MAX_SYNC_REWRITES) {
        logPassedOver("Answer out of step dropped", message);
        ex.stoppedAt = GetTickMs() - (seen.lines.empty() ? REMNANT_WAIT_MS : 0);
        ex.again = Exchange::Again::Proof;
        return;
    }
    aside(seen, message);
}

void ElmTransport::run(Exchange& ex, ByteVector& answer)
{
    ByteVector message;
    while (!ex.done) {
        if (awaitMessage(message, waitOf(ex)))
            onMessage(ex, message, answer);
        else if (!pipeValid() || m_interrupted.load() || !onQuiet(ex, answer))
            break;
    }
}

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks)
{
    answer.clear();
    Exchange ex(timeoutMs, keepLineBreaks, false, m_heard);
    run(ex, answer);
    if (!ex.answered && m_answer.owed && ex.banner) {
        LOG_INFO << "Nothing but a banner came for " << BytesToText(m_commands.last) << "; taken as its answer";
        ex.texts.assign(1, *ex.banner);
        take(ex, 0, answer, false);
    }
    m_commands.servedAt = GetTickMs();
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return TR_FAILURE;
    }
    // The caller's time ran out while the proof was out.
    if (ex.proven && GetTickMs() - ex.startedAt > timeoutMs) {
        LOG_INFO << BytesToText(m_commands.last) << " proven after its time; kept as its late answer";
        m_late = {m_commands.written, m_commands.last, Cleaned(ex.taken, true)};
        m_commands.answered = false;
        answer.clear();
    }
    if (!answer.empty())
        return TR_SUCCESS;
    if (timeoutMs > 0)
        return TR_TIMEOUT;
    LOG_ERROR << "Failed to receive data";
    return TR_FAILURE;
}

} // namespace obd
