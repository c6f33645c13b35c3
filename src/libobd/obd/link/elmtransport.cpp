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

} // namespace

ElmTransport::ElmTransport(std::shared_ptr<IDataConnection> connection)
    : m_connection(std::move(connection))
{
}

void ElmTransport::drain(std::vector<ByteVector>* unasked, uint32_t maxWaitMs)
{
    if (!m_connection)
        return;
    ByteVector stale;
    if (m_answerOwed && m_graceLeftMs == 0) {
        // The request's own wait was the whole grace: the next command goes
        // out at once, and the answer is kept apart should it still come.
        if (m_earlier.size() >= MAX_EARLIER_ANSWERS)
            m_earlier.erase(m_earlier.begin());
        m_earlier.push_back(m_lastLine);
        m_answerOwed = false;
    }
    if (m_answerOwed) {
        // The adapter takes no command before its prompt; one written now
        // would get the earlier command's answer. The grace is spent across
        // the waits of several callers when each may wait less.
        const uint32_t budget = std::min(m_graceLeftMs, maxWaitMs);
        const uint32_t start = GetTickMs();
        uint32_t left = budget;
        while (m_answerOwed && awaitMessage(stale, left)) {
            LOG_INFO << "Late answer taken out of the pipe";
            payOldest();
            if (unasked)
                unasked->push_back(stale);
            const uint32_t spent = GetTickMs() - start;
            left = spent >= budget ? 0 : budget - spent;
        }
        if (m_answerOwed) {
            m_graceLeftMs -= budget;
            if (m_graceLeftMs > 0)
                return;
            LOG_ERROR << "Adapter owes an answer that did not come; going on";
            m_answerOwed = false;
            m_earlier.clear();
        }
    }
    while (m_connection->receive(stale, 0)) {
        payOldest();
        if (unasked)
            unasked->push_back(stale);
    }
}

bool ElmTransport::send(const ByteVector& line, std::vector<ByteVector>* unasked)
{
    if (!m_connection || !m_connection->isValid()) {
        LOG_ERROR << "Invalid connection -> skip";
        return false;
    }
    // A late answer to an earlier command must not be taken for the next one.
    drain(unasked);
    ByteVector out(line);
    out.push_back(CR);
    m_connection->send(out);
    m_lastLine = line;
    m_answerOwed = true;
    m_graceLeftMs = LATE_ANSWER_GRACE_MS;
    m_gaveAway = false;
    return true;
}

void ElmTransport::graceWaited(uint32_t waitedMs)
{
    if (!m_answerOwed)
        return;
    m_graceLeftMs = waitedMs >= m_graceLeftMs ? 0 : m_graceLeftMs - waitedMs;
    if (m_gaveAway) {
        // The message given to an earlier command may have been this one's
        // own answer: an adapter that lost a command answers the next one
        // in its place. Expecting more would give every later answer to the
        // command before it.
        m_earlier.clear();
        if (m_graceLeftMs == 0)
            m_answerOwed = false;
    }
}

void ElmTransport::payOldest()
{
    if (!m_earlier.empty())
        m_earlier.erase(m_earlier.begin());
    else
        m_answerOwed = false;
}

bool ElmTransport::claim(const ByteVector& message, const Matcher& matcher)
{
    if (m_earlier.empty()) {
        // Only the content can show an answer whose command has been given
        // up on (one later than its grace).
        if (matcher && m_answerOwed && matcher(message, m_lastLine) == Match::Other) {
            LOG_ERROR << "Answer to another command dropped: " << BytesToText(message);
            return false;
        }
        m_answerOwed = false;
        return true;
    }
    if (matcher) {
        for (auto it = m_earlier.begin(); it != m_earlier.end(); ++it) {
            if (matcher(message, *it) == Match::Answers) {
                // The oldest command it can answer; those before it got
                // none (the adapter answers in order).
                m_earlier.erase(m_earlier.begin(), it + 1);
                m_gaveAway = true;
                LOG_INFO << "Late answer of an earlier command dropped";
                return false;
            }
        }
        const Match own = matcher(message, m_lastLine);
        if (own == Match::Answers) {
            LOG_INFO << "Answers owed by earlier commands were lost: " << m_earlier.size();
            m_earlier.clear();
            m_answerOwed = false;
            return true;
        }
        if (own == Match::Other) {
            LOG_ERROR << "Answer to another command dropped: " << BytesToText(message);
            return false;
        }
    }
    // Nothing tells: the adapter answers in order, so it is the oldest owed.
    payOldest();
    m_gaveAway = true;
    LOG_INFO << "Answer owed by an earlier command dropped";
    return false;
}

bool ElmTransport::awaitMessage(ByteVector& message, uint32_t timeoutMs)
{
    // The wait ends when its slices add up to the time-out or when the
    // library's clock says the time-out has passed, whichever comes first.
    const uint32_t start = GetTickMs();
    uint32_t remaining = timeoutMs;
    while (m_connection && m_connection->isValid()) {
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
    uint32_t left = timeoutMs;
    ByteVector message;
    while (awaitMessage(message, left)) {
        cleanAnswer(message, keepLineBreaks);
        if (claim(message, matcher)) {
            answer = std::move(message);
            break;
        }
        // Not this command's answer: its own may still come in its time.
        const uint32_t spent = GetTickMs() - start;
        left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        message.clear();
    }

    if (!m_connection || !m_connection->isValid()) {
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
