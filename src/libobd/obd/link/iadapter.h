#pragma once

#include <string>

#include "obd/link/datalinkprotocol.h"
#include "obd/obdexport.h"

namespace obd {

// What the rest of the system may learn about the adapter: its identity
// texts, its supply voltage and the vehicle protocol it talks.
class OBD_EXPORT IAdapter {
public:
    virtual ~IAdapter() = default;
    // The adapter's identity (its answer to ATI).
    virtual std::string device() = 0;
    // The adapter's description (its answer to AT@1).
    virtual std::string description() = 0;
    // The adapter's identifier (its answer to AT@2).
    virtual std::string identification() = 0;
    // The supply voltage measured by the adapter; false when unreadable.
    virtual bool batteryVoltage(float& volts) = 0;
    virtual TransportProtocol getTransportProtocol() = 0;
    // The vehicle protocol as the adapter describes it.
    virtual std::string getTransportProtocolDescription() = 0;
};

} // namespace obd
