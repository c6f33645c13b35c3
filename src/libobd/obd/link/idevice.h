#pragma once

#include <map>
#include <string>
#include <vector>

#include "obd/link/datalinkprotocol.h"
#include "obd/link/iadapter.h"
#include "obd/link/transactionresult.h"
#include "obd/obdexport.h"

namespace obd {

// The adapter driver as the connection manager and the device proxy use it.
class OBD_EXPORT IDevice : public IAdapter {
public:
    ~IDevice() override = default;
    // Identifies and sets up the adapter; true when it answered and accepted
    // the basic settings.
    virtual bool initialize() = 0;
    // Sets up the given vehicle protocol, or searches one for automatic (0).
    virtual bool detectVehicle(DataLinkProtocol protocol) = 0;
    // Puts the adapter to rest and halts the driver.
    virtual void close() = 0;
    // True while a vehicle protocol is set up and headers are on.
    virtual bool isEnabled() const = 0;
    // A raw text command and the adapter's text answer.
    virtual TransactionResult execute(const std::string& command, std::string& response, unsigned timeoutMs) = 0;
    // A byte-level OBD request; the answer is split per control unit.
    virtual TransactionResult execute(const std::vector<unsigned char>& request,
                                      std::map<unsigned, std::vector<unsigned char>>& responses,
                                      unsigned timeoutMs) = 0;
    // Lets only the given control unit's answers through the adapter's CAN filter.
    virtual bool activateEcu(unsigned ecuId) = 0;
    // The answer to a byte-level request whose own wait had ended before it
    // came, for a caller that is still deciding what that request found:
    // - the request is the command before the last one, and its answer came
    //   (late) before the last one went out: success with the answer split
    //   per control unit (none when it was "NO DATA"); a failure when that
    //   answer was an error word, another request's answer or a restart;
    // - the request is the last command: a time-out when the link vouches
    //   for no answer to it (still owed, never come, or none it could tell
    //   from another's), a failure when it was answered in step;
    // - otherwise a failure (no such answer).
    virtual TransactionResult lateAnswer(const std::vector<unsigned char>& request,
                                         std::map<unsigned, std::vector<unsigned char>>& responses)
    {
        (void)request;
        (void)responses;
        return TR_FAILURE;
    }
    // The connection is closing: an exchange in flight ends its waits soon
    // (failed), and every one after it fails at once, until close. Safe to
    // call from another thread than the exchange's.
    virtual void interrupt() {}
};

} // namespace obd
