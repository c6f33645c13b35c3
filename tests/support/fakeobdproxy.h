#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/scheduling/iobdproxy.h"

namespace obd::test {

// A device proxy that answers scripted requests. Each request (exact bytes)
// maps to a result and a per-ECU answer map; an unscripted request returns
// the default result (time-out) with no answer. Thread-safe, so a dispatcher's
// worker can use it while the test reads what was sent.
class FakeObdProxy : public IObdProxy {
public:
    using Responses = std::map<unsigned, std::vector<uint8_t>>;

    struct Exchange {
        std::vector<uint8_t> request;
        unsigned timeoutMs;
    };

    FakeObdProxy() = default;

    // Makes an ECU known to the proxy (discovery order).
    void addEcu(std::shared_ptr<IEcu> ecu);
    // Forgets every ECU (as a new connection to another car would).
    void clearEcus();
    // Scripts the answers to a request; replaces an earlier script of it.
    void script(const std::vector<uint8_t>& request, Responses responses, TransactionResult result = TR_SUCCESS);
    // Scripts a request whose exchange throws (as a decoder or parser might).
    void scriptThrow(const std::vector<uint8_t>& request, std::function<void()> thrower);
    // Scripts the reply of a text command.
    void scriptText(const std::string& command, const std::string& reply, TransactionResult result = TR_SUCCESS);
    // Called (outside the proxy's lock) at the start of every byte exchange;
    // lets a test block or count exchanges.
    void setOnExecute(std::function<void(const std::vector<uint8_t>&)> hook);
    void setUnscriptedResult(TransactionResult result);
    void setBatteryVoltage(float volts);
    void setEnabled(bool enabled);
    void setDetectResult(bool result);

    std::vector<Exchange> exchanges() const;
    std::vector<std::string> commands() const;
    std::shared_ptr<IDevice> device() const;
    int detectCalls() const;

    // IObdProxy
    void setDevice(std::shared_ptr<IDevice> device) override;
    bool detectEcus() override;
    bool isEnabled() override;
    std::vector<std::shared_ptr<IEcu>> ecus() override;
    std::shared_ptr<IEcu> firstEcu() override;
    std::shared_ptr<IEcu> ecu(EcuId id) override;
    TransactionResult execute(const std::string& command, std::string& reply, unsigned timeoutMs) override;
    TransactionResult execute(const std::vector<uint8_t>& request, Responses& responses, unsigned timeoutMs) override;
    float batteryVoltage() override;

private:
    struct Script {
        TransactionResult result = TR_SUCCESS;
        Responses responses;
        std::function<void()> thrower;
    };
    struct TextScript {
        TransactionResult result = TR_SUCCESS;
        std::string reply;
    };

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<IEcu>> m_ecus;
    std::map<std::vector<uint8_t>, Script> m_scripts;
    std::map<std::string, TextScript> m_textScripts;
    std::function<void(const std::vector<uint8_t>&)> m_onExecute;
    std::vector<Exchange> m_exchanges;
    std::vector<std::string> m_commands;
    std::shared_ptr<IDevice> m_device;
    TransactionResult m_unscripted = TR_TIMEOUT;
    float m_batteryVoltage = 12.5f;
    bool m_enabled = true;
    bool m_detectResult = true;
    int m_detectCalls = 0;
};

} // namespace obd::test
