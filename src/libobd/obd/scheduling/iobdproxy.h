#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/link/transactionresult.h"
#include "obd/obdexport.h"

namespace obd {

class IDevice;

// Serialised access to the adapter driver and the ECUs of the open connection.
class OBD_EXPORT IObdProxy {
public:
    virtual ~IObdProxy() = default;
    virtual void setDevice(std::shared_ptr<IDevice> device) = 0;
    virtual bool detectEcus() = 0;
    virtual bool isEnabled() = 0;
    virtual std::vector<std::shared_ptr<IEcu>> ecus() = 0;
    virtual std::shared_ptr<IEcu> firstEcu() = 0;
    virtual std::shared_ptr<IEcu> ecu(EcuId id) = 0;
    virtual TransactionResult execute(const std::string& command, std::string& reply, unsigned timeoutMs) = 0;
    virtual TransactionResult execute(const std::vector<uint8_t>& request,
                                      std::map<unsigned, std::vector<uint8_t>>& responses, unsigned timeoutMs) = 0;
    virtual float batteryVoltage() = 0;
    // The answer to a request that came after the request's own wait had
    // ended (see IDevice::lateAnswer); never asks the adapter anything.
    virtual TransactionResult lateAnswer(const std::vector<uint8_t>& request,
                                         std::map<unsigned, std::vector<uint8_t>>& responses)
    {
        (void)request;
        (void)responses;
        return TR_FAILURE;
    }
};

} // namespace obd
