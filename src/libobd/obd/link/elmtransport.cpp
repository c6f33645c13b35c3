#include "obd/link/elmtransport.h"

#include <algorithm>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"

namespace obd {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char PROMPT = '>';
constexpr unsigned char LINE_BREAK = '\n';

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

} // namespace

ElmTransport::ElmTransport(std::shared_ptr<IDataConnection> connection)
    : m_connection(std::move(connection))
{
}

void ElmTransport::setSync(ByteVector command, SyncAnswer isAnswer)
{
    m_syncCommand = std::move(command);
    m_isSyncAnswer = std::move(isAnswer);
    m_failedSyncs = 0;
    m_passedOver.clear();
    m_provenAt = GetTickMs();
    if (m_syncCommand.empty()) {
        m_outOfStep = false;
        m_syncOwed = 0;
    }
}

const ElmTransport::AnswerTimes& ElmTransport::timesOf(const ByteVector& line) const
{
    return IsAtCommand(line) ? m_commandTimes : m_requestTimes;
}

bool ElmTransport::takeOwedSyncAnswer(const ByteVector& message)
{
    if (m_syncOwed == 0 || !m_isSyncAnswer)
        return false;
    ByteVector lines = message;
    cleanAnswer(lines, true);
    if (!m_isSyncAnswer(lines))
        return false;
    --m_syncOwed;
    return true;
}

void ElmTransport::write(const ByteVector& line)
{
    ByteVector out(line);
    out.push_back(CR);
    m_connection->send(out);
}

bool ElmTransport::drain(std::vector<ByteVector>* unasked, uint32_t maxWaitMs, const ByteVector* next)
{
    if (!m_connection)
        return false;
    const uint32_t start = GetTickMs();
    ByteVector message;
    const auto toldApart = [&](const ByteVector& line) { return m_toldApart && m_toldApart(*next, line); };
    if (m_answerOwed && !m_outOfStep && next && toldApart(m_lastLine) &&
        std::all_of(m_passedOver.begin(), m_passedOver.end(), toldApart)) {
        // The owed answer cannot be taken for the next command's: its
        // content names the other (see receive, which passes it over). A
        // lost answer or an adapter busy for seconds then costs the one
        // command whose answer it was, not the next one as well.
        LOG_INFO << "Answer still owed to " << BytesToText(m_lastLine) << "; the next command goes on";
        m_answerOwed = false;
        m_wroteOverOwed = true;
        m_passedOver.push_back(m_lastLine);
        return drainUnasked(unasked);
    }
    // The answer passed over may still come, and would answer a command
    // like it: the link is proven in step before such a command.
    if (!m_passedOver.empty() && next && !std::all_of(m_passedOver.begin(), m_passedOver.end(), toldApart)) {
        m_passedOver.clear();
        if (!m_syncCommand.empty())
            m_outOfStep = true;
    }
    if (m_answerOwed) {
        // The adapter takes no command before its prompt; one written now
        // would get the earlier command's answer. The grace is spent across
        // the waits of several callers when each may wait less.
        const uint32_t budget = std::min(m_graceLeftMs, maxWaitMs);
        uint32_t wait = budget;
        while (awaitMessage(message, wait)) {
            if (!takeOwedSyncAnswer(message)) {
                // The last command's own answer, later than its wait.
                cleanAnswer(message, true);
                LOG_INFO << "Late answer taken out of the pipe: " << BytesToText(message);
                m_answerOwed = false;
                m_syncOwed = 0;
                m_late = {m_written, m_lastLine, message};
                break;
            }
            wait = remainingMs(start, budget);
            if (wait == 0)
                break;
        }
        if (m_answerOwed) {
            m_graceLeftMs -= budget;
            if (m_graceLeftMs > 0)
                return false;
            m_answerOwed = false;
            if (m_syncCommand.empty()) {
                LOG_ERROR << "Adapter owes an answer that did not come; going on";
            } else {
                LOG_ERROR << "Adapter owes an answer that did not come: out of step";
                m_outOfStep = true;
            }
        }
    }
    // The same request back to back: see PROOF_INTERVAL_MS.
    const bool proofDue =
        next && !m_syncCommand.empty() && *next == m_lastLine && GetTickMs() - m_provenAt >= PROOF_INTERVAL_MS;
    if ((m_outOfStep || proofDue) && !resync(remainingMs(start, maxWaitMs), unasked))
        return false;
    return drainUnasked(unasked);
}

bool ElmTransport::drainUnasked(std::vector<ByteVector>* unasked)
{
    // Whatever else arrived: what the adapter says on its own, an answer
    // sent twice. Beyond a few, a flood is dropped.
    ByteVector message;
    bool flooded = false;
    while (m_connection->receive(message, 0)) {
        if (takeOwedSyncAnswer(message))
            continue;
        if (unasked && unasked->size() < MAX_UNASKED)
            unasked->push_back(message);
        else
            flooded = true;
    }
    if (flooded)
        LOG_ERROR << "Unasked messages from the adapter dropped";
    return true;
}

bool ElmTransport::resync(uint32_t budgetMs, std::vector<ByteVector>* unasked)
{
    if (budgetMs == 0 || !pipeValid())
        return false;
    const uint32_t start = GetTickMs();
    const auto writeSync = [this] {
        write(m_syncCommand);
        m_syncOwed = std::min(m_syncOwed + 1, MAX_SYNC_OWED);
        m_syncWrittenAt = GetTickMs();
    };
    // A sync command still unanswered is waited for rather than written
    // again: an adapter that queues commands would answer both.
    if (m_syncOwed == 0 || GetTickMs() - m_syncWrittenAt >= SYNC_LOST_MS)
        writeSync();
    int rewrites = 0;
    bool answered = false;
    const uint32_t budget = std::min(budgetMs, SYNC_WAIT_MS);
    uint32_t wait = budget;
    ByteVector message;
    while (wait > 0 && awaitMessage(message, wait)) {
        answered = true;
        if (takeOwedSyncAnswer(message)) {
            if (m_outOfStep)
                LOG_INFO << "Link back in step with the adapter";
            m_outOfStep = false;
            m_failedSyncs = 0;
            m_provenAt = GetTickMs();
            m_passedOver.clear();
            return true;
        }
        // An answer from before the sync command: dropped.
        ByteVector cleaned = message;
        cleanAnswer(cleaned, true);
        const std::string text = BytesToText(cleaned);
        LOG_INFO << "Answer out of step dropped: " << text;
        // A real ELM327 stops what it is busy with at the first character
        // that comes in and drops the line ("STOPPED"); an adapter that kept
        // an unfinished line (bytes garbled on the way) takes the sync
        // command as its end and answers "?" (cleaned away). Either way the
        // sync command goes again: should the adapter answer both, the
        // second answer is known wherever it comes.
        if (rewrites < MAX_SYNC_REWRITES && (cleaned.empty() || text.find("STOPPED") != std::string::npos)) {
            writeSync();
            ++rewrites;
        }
        if (unasked && unasked->size() < MAX_UNASKED)
            unasked->push_back(message);
        wait = remainingMs(start, budget);
    }
    // A proof that fails leaves the link out of step: the next command
    // tries again. An attempt in which the adapter talked, but never gave
    // the sync answer, counts towards giving the link up; silence does not
    // (a link that holds its bytes a while, a frozen adapter: the time-outs
    // and the bus tell those).
    m_outOfStep = true;
    if (answered)
        ++m_failedSyncs;
    LOG_ERROR << "Adapter did not answer the sync command (" << m_failedSyncs << " answered attempts in a row)";
    return false;
}

bool ElmTransport::send(const ByteVector& line, std::vector<ByteVector>* unasked, uint32_t maxWaitMs)
{
    if (!pipeValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return false;
    }
    // A late answer to an earlier command must not be taken for the next one.
    if (!drain(unasked, maxWaitMs, &line))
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
    m_writtenAt = GetTickMs();
    m_lastLine = line;
    ++m_written;
    m_answerOwed = true;
    m_graceLeftMs = LATE_ANSWER_GRACE_MS;
    return true;
}

bool ElmTransport::sendNow(const ByteVector& line)
{
    if (!pipeValid())
        return false;
    write(line);
    m_lastLine = line;
    ++m_written;
    m_answerOwed = false;
    return true;
}

bool ElmTransport::cameTooSoon(const ByteVector& line, uint32_t tookMs)
{
    AnswerTimes& times = IsAtCommand(line) ? m_commandTimes : m_requestTimes;
    bool tooSoon = false;
    if (times.count() >= JUDGED_AFTER) {
        const uint32_t shortest = times.lowest();
        tooSoon = shortest >= JUDGED_ANSWER_MS && tookMs * 4 < shortest * 3;
    }
    // Kept either way: an adapter or a link that became faster for good
    // (a TCP stack that stopped holding the prompt back) costs one failed
    // answer, not every answer from then on.
    times.add(tookMs);
    return tooSoon;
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

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks,
                                        const Matcher& matcher)
{
    answer.clear();
    const uint32_t start = GetTickMs();
    uint32_t budget = timeoutMs;
    bool otherSeen = false;
    ByteVector message;
    while (awaitMessage(message, remainingMs(start, budget))) {
        // A sync answer still expected comes ahead of this command's answer
        // (an adapter that queued a sync command written twice).
        if (takeOwedSyncAnswer(message))
            continue;
        // The adapter answers in order: this is the command's answer.
        const bool bare = std::all_of(message.begin(), message.end(),
                                      [](unsigned char c) { return c == 0x00 || c == CR || c == LF || c == PROMPT; });
        cleanAnswer(message, keepLineBreaks);
        const bool owed = m_answerOwed;
        // Once set up, the adapter answers every command with some text (a
        // bare CR repeats its last command; one it does not know gets "?"):
        // a message of nothing but line ends and a prompt is a stray, and
        // the command's answer is still to come.
        if (owed && bare && !m_syncCommand.empty()) {
            LOG_ERROR << "Empty message passed over";
            continue;
        }
        if (owed && matcher && matcher(message, m_lastLine) == Match::Other) {
            LOG_ERROR << "Answer to another command: " << BytesToText(message);
            // A frame the car sent unasked, or the answer of an ECU that
            // answers another PID: the command's own answer, if any, comes
            // about when the adapter usually answers. A few answer times
            // from the write, not the whole time-out, tell the two apart.
            if (!otherSeen) {
                otherSeen = true;
                const uint32_t wait = std::max(3 * timesOf(m_lastLine).median(), OTHER_WAIT_MS);
                const uint32_t spent = GetTickMs() - m_writtenAt;
                const uint32_t left = spent >= wait ? 0 : wait - spent;
                budget = std::min(timeoutMs, static_cast<uint32_t>(GetTickMs() - start) + left);
            }
            continue;
        }
        // A real ELM327 still busy with the command before stops it when
        // this one comes in, and drops this one: it goes again, once.
        if (owed && m_wroteOverOwed && BytesToText(message).find("STOPPED") != std::string::npos) {
            LOG_INFO << "Adapter stopped the command before; " << BytesToText(m_lastLine) << " goes again";
            m_wroteOverOwed = false;
            write(m_lastLine);
            m_writtenAt = GetTickMs();
            continue;
        }
        m_wroteOverOwed = false;
        m_answerOwed = false;
        m_syncOwed = 0;
        if (owed && !m_syncCommand.empty() && cameTooSoon(m_lastLine, GetTickMs() - m_writtenAt)) {
            LOG_ERROR << "Answer came sooner than the adapter answers, dropped: " << BytesToText(message);
            m_outOfStep = true;
            message.clear();
        }
        answer = std::move(message);
        break;
    }
    if (otherSeen && answer.empty() && m_answerOwed) {
        // The other answer was the command's own, in order, from an ECU
        // that answers the wrong PID; or the command's own is later than
        // that. Either way the link is proven in step before the next.
        m_answerOwed = false;
        m_syncOwed = 0;
        if (!m_syncCommand.empty())
            m_outOfStep = true;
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
