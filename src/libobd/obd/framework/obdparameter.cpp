/*
 * Sends one request through the proxy and turns the raw answers into decoded results. update
 * passes the exchange's outcome to decodeAnswers, which gives each known ECU's answer to
 * setResponseData; negative answers and wrong signatures stop there, before the subclass's
 * fromBytes. m_nack carries a negative-response code out of this path to nack(). The SAE helpers
 * check answers made of several fixed-length frames.
 */
#include "obd/framework/obdparameter.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "common/tracelogger.h"

namespace obd {

namespace {

void writeBytes(std::ostream& out, const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes) {
        // Without the cast the byte would be streamed as a character. There is no zero padding: 5
        // prints as 0x5.
        out << " 0x" << static_cast<unsigned>(byte);
    }
}

std::string dump(const std::vector<uint8_t>& request, const std::map<unsigned, std::vector<uint8_t>>& responses)
{
    std::ostringstream out;
    out << std::hex << "request:";
    writeBytes(out, request);
    for (const auto& [id, answer] : responses) {
        out << "\n, response from 0x" << id << ":";
        writeBytes(out, answer);
    }
    return out.str();
}

} // namespace

bool IsPrefix(const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& bytes)
{
    // The size test must come first, since std::equal would otherwise read past the end of a
    // shorter answer.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

TransactionResult ObdParameter::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const std::vector<uint8_t> request = getRequestData();
    std::map<unsigned, std::vector<uint8_t>> responses;
    // Cleared for each update, so that a code from an earlier exchange does not linger.
    m_nack = 0;
    try {
        // responses is passed on by reference, so decodeAnswers reads what execute has filled in,
        // and the handler below can log whatever arrived before an exception.
        return decodeAnswers(proxy, proxy->execute(request, responses, timeout()), responses);
    } catch (...) {
        LOG_FATAL << "Failed ObdParameter::update (" << dump(request, responses) << ")";
        throw;
    }
}

TransactionResult ObdParameter::decodeAnswers(const std::shared_ptr<IObdProxy>& proxy, TransactionResult result,
                                              const std::map<unsigned, std::vector<uint8_t>>& responses)
{
    if (result == TR_TIMEOUT) {
        return TR_TIMEOUT;
    }
    if (result != TR_SUCCESS) {
        return TR_FAILURE;
    }
    // Stays a failure when no ECU replied. One accepted answer makes it a success, and later
    // rejected ones do not undo that.
    TransactionResult outcome = TR_FAILURE;
    for (const auto& [id, answer] : responses) {
        std::shared_ptr<IEcu> ecu = proxy->ecu(id);
        if (!ecu) {
            LOG_ERROR << "No such ECU: " << id;
            continue;
        }
        if (setResponseData(ecu, answer)) {
            outcome = TR_SUCCESS;
        } else {
            LOG_ERROR << "Invalid data received for 0x" << std::hex << id;
        }
    }
    return outcome;
}

unsigned ObdParameter::timeout() const
{
    return 1500;
}

bool ObdParameter::setResponseData(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    const std::vector<uint8_t> signature = getSignature();
    // Tested before the signature so that a refusal is recorded as a NACK and not logged as a
    // mismatch.
    if (!answer.empty() && answer[0] == 0x7F) {
        setNack(ecu, answer);
        return false;
    }
    if (IsPrefix(signature, answer)) {
        return fromBytes(ecu, answer);
    }
    LOG_ERROR << "Signature mismatch";
    return false;
}

int ObdParameter::nack() const
{
    return m_nack;
}

void ObdParameter::setNack(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    std::ostringstream bytes;
    bytes << std::hex;
    writeBytes(bytes, answer);
    LOG_ERROR << "ECU with ID " << ecu->id() << " received NACK: " << bytes.str();
    // The third byte is the code: 7F 01 12 stores 0x12, and a shorter answer stores 0x79. If
    // several ECUs refuse, the last one processed wins.
    m_nack = answer.size() >= 3 ? answer[2] : 0x79;
}

int ObdParameter::findSaeChecksumLength(const std::vector<uint8_t>& answer) const
{
    const std::size_t n = answer.size();
    // Seven-byte frames are tried first, which matters for lengths that fit both, such as 56;
    // eight-byte frames are checked if the signatures fail.
    if (n % 7 == 0 && verifySaeSignatures(answer, 0)) {
        return 0;
    }
    if (n % 8 != 0) {
        return -1;
    }
    return verifySaeSignatures(answer, 1) ? 1 : -1;
}

bool ObdParameter::verifySaeSignatures(const std::vector<uint8_t>& answer, std::size_t checksumLength) const
{
    const std::vector<uint8_t> signature = getSignature();
    const std::size_t s = signature.size();
    if (answer.size() < s) {
        return false;
    }
    if (answer.size() == s) {
        return true;
    }
    const std::size_t step = 7 + checksumLength;
    // With 16 bytes, a 3-byte signature and one checksum byte, the limit is 13 and offsets 0 and 8
    // are compared. The subtraction cannot wrap, because shorter answers returned earlier.
    for (std::size_t offset = 0; offset < answer.size() - s; offset += step) {
        if (!std::equal(signature.begin(), signature.end(), answer.begin() + static_cast<std::ptrdiff_t>(offset))) {
            return false;
        }
    }
    return true;
}

} // namespace obd
