#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/link/transactionresult.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/scheduling/iquery.h"

namespace obd {

// True when `bytes` begins with `prefix`; an empty prefix matches everything,
// a shorter `bytes` never matches.
bool IsPrefix(const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& bytes);

// Base of every query that sends one OBD request and decodes the answers of
// all ECUs that reply. Subclasses keep their decoded results per ECU id.
class ObdParameter : public IQuery {
public:
    ObdParameter() = default;
    ObdParameter(const ObdParameter&) = default;
    ObdParameter& operator=(const ObdParameter&) = default;
    ~ObdParameter() override = default;

    // Sends the request, checks every answer and decodes the accepted ones.
    // Success when at least one ECU's answer was accepted. An exception from
    // the proxy or a decoder is logged (FATAL) and passed on to the caller.
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    // The request bytes, service byte first.
    virtual std::vector<uint8_t> getRequestData() const = 0;
    // Time-out of one exchange in milliseconds.
    virtual unsigned timeout() const;

protected:
    // The bytes with which every positive answer begins.
    virtual std::vector<uint8_t> getSignature() const = 0;
    // Decodes one ECU's whole answer (signature included) and keeps the result.
    virtual bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) = 0;

public:
    // Checks and decodes the answers of one exchange that ended with `result`:
    // success when at least one ECU's answer was accepted.
    TransactionResult decodeAnswers(const std::shared_ptr<IObdProxy>& proxy, TransactionResult result,
                                    const std::map<unsigned, std::vector<uint8_t>>& responses);
    // Feeds one ECU's answer through the negative-answer and signature checks.
    bool setResponseData(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer);
    // Negative-response code of the last update; 0 when no ECU answered negatively.
    int nack() const;

protected:
    void setNack(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer);
    // For legacy multi-frame answers: 0 for frames of 7 bytes, 1 for frames of
    // 8 bytes (7 data bytes and a checksum), -1 when neither fits.
    int findSaeChecksumLength(const std::vector<uint8_t>& answer) const;
    // True when every frame of the answer begins with the signature.
    bool verifySaeSignatures(const std::vector<uint8_t>& answer, std::size_t checksumLength) const;

private:
    int m_nack = 0;
};

} // namespace obd
