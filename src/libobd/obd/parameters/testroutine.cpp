/*
 * Requests one on-board test and records per ECU whether it was accepted. The request follows the
 * protocol given to the constructor, while the answer is parsed by the answering ECU's own
 * protocol.
 */
#include "obd/parameters/testroutine.h"

#include "common/tracelogger.h"

namespace obd {

TestRoutine::TestRoutine(uint8_t testId, TransportProtocol protocol)
    : m_testId(testId)
    , m_protocol(protocol)
{
}

std::vector<uint8_t> TestRoutine::getRequestData() const
{
    if (IsCanTransport(m_protocol))
        return {0x08, m_testId};
    // The older buses carry five data bytes after the test id.
    return {0x08, m_testId, 0x00, 0x00, 0x00, 0x00, 0x00};
}

std::vector<uint8_t> TestRoutine::getSignature() const
{
    return {0x48, m_testId};
}

bool TestRoutine::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol()))
        return parseFromCanBus(ecu->id(), answer);
    return parseFromNonCanBus(ecu->id(), answer);
}

bool TestRoutine::parseFromCanBus(unsigned id, const std::vector<uint8_t>& answer)
{
    if (answer.size() < 2)
        return false;
    m_results[id] = ACKNOWLEDGED;
    return true;
}

// Needs the two header bytes plus five data bytes. With test id 0x05, {48, 05, 01, 00, 00, 00, 00}
// is stored as FAILED with refusal code 1; it still returns true, since a refusal is a well-formed
// answer.
bool TestRoutine::parseFromNonCanBus(unsigned id, const std::vector<uint8_t>& answer)
{
    if (answer.size() < 7)
        return false;
    if (answer[2] != 0) {
        m_results[id] = FAILED;
        m_refusals[id] = answer[2];
    } else {
        m_results[id] = ACKNOWLEDGED;
    }
    return true;
}

TestRoutine::Result TestRoutine::result(const IEcu& ecu) const
{
    const auto found = m_results.find(ecu.id());
    if (found != m_results.end())
        return static_cast<Result>(found->second);
    // nack() isn't tied to this ECU, so it is consulted only when the ECU has no stored outcome.
    if (nack() != 0)
        return FAILED;
    LOG_ERROR << "invalid ECU id " << ecu.id();
    return UNKNOWN;
}

uint8_t TestRoutine::refusalCode(const IEcu& ecu) const
{
    const auto found = m_refusals.find(ecu.id());
    return found == m_refusals.end() ? 0 : found->second;
}

} // namespace obd
