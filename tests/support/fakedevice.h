#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "obd/link/idevice.h"

namespace obd::test {

// An adapter driver whose every answer is set by the test. Byte requests are
// answered from scripts (exact bytes); an unscripted one times out with no
// answer. Records the calls it receives, in order. Thread-safe.
class FakeDevice : public IDevice {
public:
    using Responses = std::map<unsigned, std::vector<unsigned char>>;

    void script(const std::vector<unsigned char>& request, Responses responses, TransactionResult result = TR_SUCCESS)
    {
        std::lock_guard lock(m_lock);
        m_scripts[request] = {result, std::move(responses)};
    }
    // Called (outside the fake's lock) at the start of every byte exchange.
    void setOnExecute(std::function<void(const std::vector<unsigned char>&)> hook)
    {
        std::lock_guard lock(m_lock);
        m_onExecute = std::move(hook);
    }
    void setInitializeResult(bool result)
    {
        std::lock_guard lock(m_lock);
        m_initialize = result;
    }
    void setDetectVehicleResult(bool result)
    {
        std::lock_guard lock(m_lock);
        m_detectVehicle = result;
    }
    void setEnabled(bool enabled)
    {
        std::lock_guard lock(m_lock);
        m_enabled = enabled;
    }
    void setTransportProtocol(TransportProtocol protocol, const std::string& description)
    {
        std::lock_guard lock(m_lock);
        m_protocol = protocol;
        m_protocolDescription = description;
    }
    void setBatteryVoltage(bool ok, float volts)
    {
        std::lock_guard lock(m_lock);
        m_voltageOk = ok;
        m_volts = volts;
    }

    // "initialize", "detectVehicle", "close", "execute" and the like, in order.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    std::vector<std::vector<unsigned char>> requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    std::vector<unsigned> timeouts() const
    {
        std::lock_guard lock(m_lock);
        return m_timeouts;
    }
    DataLinkProtocol detectedProtocol() const
    {
        std::lock_guard lock(m_lock);
        return m_detectedProtocol;
    }

    // IAdapter
    std::string device() override { return "ELM327 v1.5"; }
    std::string description() override { return "fake adapter"; }
    std::string identification() override { return "fake"; }
    bool batteryVoltage(float& volts) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("batteryVoltage");
        if (m_voltageOk) {
            volts = m_volts;
        }
        return m_voltageOk;
    }
    TransportProtocol getTransportProtocol() override
    {
        std::lock_guard lock(m_lock);
        return m_protocol;
    }
    std::string getTransportProtocolDescription() override
    {
        std::lock_guard lock(m_lock);
        return m_protocolDescription;
    }

    // IDevice
    bool initialize() override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("initialize");
        return m_initialize;
    }
    bool detectVehicle(DataLinkProtocol protocol) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("detectVehicle");
        m_detectedProtocol = protocol;
        return m_detectVehicle;
    }
    void close() override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("close");
        m_enabled = false;
    }
    bool isEnabled() const override
    {
        std::lock_guard lock(m_lock);
        return m_enabled;
    }
    TransactionResult execute(const std::string& command, std::string& response, unsigned /*timeoutMs*/) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("execute " + command);
        response = "OK";
        return TR_SUCCESS;
    }
    TransactionResult execute(const std::vector<unsigned char>& request, Responses& responses,
                              unsigned timeoutMs) override
    {
        std::function<void(const std::vector<unsigned char>&)> hook;
        {
            std::lock_guard lock(m_lock);
            m_calls.push_back("execute");
            m_requests.push_back(request);
            m_timeouts.push_back(timeoutMs);
            hook = m_onExecute;
        }
        if (hook) {
            hook(request);
        }
        std::lock_guard lock(m_lock);
        auto it = m_scripts.find(request);
        if (it == m_scripts.end()) {
            return TR_TIMEOUT;
        }
        responses = it->second.responses;
        return it->second.result;
    }
    bool activateEcu(unsigned /*ecuId*/) override { return true; }

private:
    struct Script {
        TransactionResult result = TR_SUCCESS;
        Responses responses;
    };

    mutable std::mutex m_lock;
    std::map<std::vector<unsigned char>, Script> m_scripts;
    std::function<void(const std::vector<unsigned char>&)> m_onExecute;
    std::vector<std::string> m_calls;
    std::vector<std::vector<unsigned char>> m_requests;
    std::vector<unsigned> m_timeouts;
    bool m_initialize = true;
    bool m_detectVehicle = true;
    bool m_enabled = true;
    bool m_voltageOk = true;
    float m_volts = 12.6f;
    TransportProtocol m_protocol = TP_CAN_11BIT;
    std::string m_protocolDescription = "ISO 15765-4 (CAN 11/500)";
    DataLinkProtocol m_detectedProtocol{};
};

} // namespace obd::test
