#include "fakeobdproxy.h"

namespace obd::test {

void FakeObdProxy::addEcu(std::shared_ptr<IEcu> ecu)
{
    std::lock_guard lock(m_lock);
    m_ecus.push_back(std::move(ecu));
}

void FakeObdProxy::clearEcus()
{
    std::lock_guard lock(m_lock);
    m_ecus.clear();
}

void FakeObdProxy::script(const std::vector<uint8_t>& request, Responses responses, TransactionResult result)
{
    std::lock_guard lock(m_lock);
    m_scripts[request] = Script{result, std::move(responses), nullptr};
}

void FakeObdProxy::scriptThrow(const std::vector<uint8_t>& request, std::function<void()> thrower)
{
    std::lock_guard lock(m_lock);
    m_scripts[request] = Script{TR_SUCCESS, {}, std::move(thrower)};
}

void FakeObdProxy::scriptText(const std::string& command, const std::string& reply, TransactionResult result)
{
    std::lock_guard lock(m_lock);
    m_textScripts[command] = TextScript{result, reply};
}

void FakeObdProxy::setOnExecute(std::function<void(const std::vector<uint8_t>&)> hook)
{
    std::lock_guard lock(m_lock);
    m_onExecute = std::move(hook);
}

void FakeObdProxy::setUnscriptedResult(TransactionResult result)
{
    std::lock_guard lock(m_lock);
    m_unscripted = result;
}

void FakeObdProxy::setBatteryVoltage(float volts)
{
    std::lock_guard lock(m_lock);
    m_batteryVoltage = volts;
}

void FakeObdProxy::setEnabled(bool enabled)
{
    std::lock_guard lock(m_lock);
    m_enabled = enabled;
}

void FakeObdProxy::setDetectResult(bool result)
{
    std::lock_guard lock(m_lock);
    m_detectResult = result;
}

std::vector<FakeObdProxy::Exchange> FakeObdProxy::exchanges() const
{
    std::lock_guard lock(m_lock);
    return m_exchanges;
}

std::vector<std::string> FakeObdProxy::commands() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

std::shared_ptr<IDevice> FakeObdProxy::device() const
{
    std::lock_guard lock(m_lock);
    return m_device;
}

int FakeObdProxy::detectCalls() const
{
    std::lock_guard lock(m_lock);
    return m_detectCalls;
}

void FakeObdProxy::setDevice(std::shared_ptr<IDevice> device)
{
    std::lock_guard lock(m_lock);
    m_device = std::move(device);
}

bool FakeObdProxy::detectEcus()
{
    std::lock_guard lock(m_lock);
    ++m_detectCalls;
    return m_detectResult;
}

bool FakeObdProxy::isEnabled()
{
    std::lock_guard lock(m_lock);
    return m_enabled;
}

std::vector<std::shared_ptr<IEcu>> FakeObdProxy::ecus()
{
    std::lock_guard lock(m_lock);
    return m_ecus;
}

std::shared_ptr<IEcu> FakeObdProxy::firstEcu()
{
    std::lock_guard lock(m_lock);
    return m_ecus.empty() ? nullptr : m_ecus.front();
}

std::shared_ptr<IEcu> FakeObdProxy::ecu(EcuId id)
{
    std::lock_guard lock(m_lock);
    for (const auto& ecu : m_ecus) {
        if (ecu->id() == id) {
            return ecu;
        }
    }
    return nullptr;
}

TransactionResult FakeObdProxy::execute(const std::string& command, std::string& reply, unsigned /*timeoutMs*/)
{
    std::lock_guard lock(m_lock);
    m_commands.push_back(command);
    auto it = m_textScripts.find(command);
    if (it == m_textScripts.end()) {
        return m_unscripted;
    }
    reply = it->second.reply;
    return it->second.result;
}

TransactionResult FakeObdProxy::execute(const std::vector<uint8_t>& request, Responses& responses, unsigned timeoutMs)
{
    std::function<void(const std::vector<uint8_t>&)> hook;
    Script script;
    bool scripted = false;
    TransactionResult unscripted;
    {
        std::lock_guard lock(m_lock);
        m_exchanges.push_back({request, timeoutMs});
        hook = m_onExecute;
        auto it = m_scripts.find(request);
        if (it != m_scripts.end()) {
            script = it->second;
            scripted = true;
        }
        unscripted = m_unscripted;
    }
    if (hook) {
        hook(request);
    }
    if (!scripted) {
        return unscripted;
    }
    if (script.thrower) {
        script.thrower();
    }
    responses = script.responses;
    return script.result;
}

float FakeObdProxy::batteryVoltage()
{
    std::lock_guard lock(m_lock);
    return m_batteryVoltage;
}

} // namespace obd::test
