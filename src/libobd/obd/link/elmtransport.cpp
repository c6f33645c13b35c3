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
    if (m_answerOwed) {
        // The adapter takes no command before its prompt; one written now
        // would get the earlier command's answer. The grace is spent across
        // the waits of several callers when each may wait less.
        const uint32_t wait = std::min(m_graceLeftMs, maxWaitMs);
        if (awaitMessage(stale, wait)) {
            LOG_INFO << "Late answer taken out of the pipe";
            if (unasked)
                unasked->push_back(stale);
        } else {
            m_graceLeftMs -= wait;
            if (m_graceLeftMs > 0)
                return;
            LOG_ERROR << "Adapter owes an answer that did not come; going on";
            m_answerOwed = false;
        }
    }
    while (m_connection->receive(stale, 0)) {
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
    m_answerOwed = true;
    m_graceLeftMs = LATE_ANSWER_GRACE_MS;
    return true;
}

void ElmTransport::graceWaited(uint32_t waitedMs)
{
    if (!m_answerOwed)
        return;
    m_graceLeftMs = waitedMs >= m_graceLeftMs ? 0 : m_graceLeftMs - waitedMs;
}

bool ElmTransport::awaitMessage(ByteVector& message, uint32_t timeoutMs)
{
    // The wait ends when its slices add up to the time-out or when the
    // library's clock says the time-out has passed, whichever comes first.
    const uint32_t start = GetTickMs();
    uint32_t remaining = timeoutMs;
    while (m_connection && m_connection->isValid()) {
        const uint32_t slice = std::min(remaining, SLICE_MS);
        if (m_connection->receive(message, static_cast<long>(slice))) {
            // One message per prompt: whatever was owed has come.
            m_answerOwed = false;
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

TransactionResult ElmTransport::receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks)
{
    if (awaitMessage(answer, timeoutMs))
        cleanAnswer(answer, keepLineBreaks);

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
