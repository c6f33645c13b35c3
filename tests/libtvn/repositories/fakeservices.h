#pragma once

// Small fakes of the OBD library's services for the repository tests: every
// answer is set by the test, every call is counted, a call can be held at a
// gate until the test lets it go, and a call can be made to throw.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dtcdatamodel.h"
#include "iconnectionservice.h"
#include "idevice.h"
#include "iroutineservice.h"
#include "isensorservice.h"
#include "itroublecodeservice.h"
#include "notifier.h"
#include "parameterdatamodel.h"
#include "sensordatamodel.h"
#include "sensorvaluedatamodel.h"
#include "testroutinedatamodel.h"

namespace tvn::test {

using Id = obd::ParameterIdentifier::Id;

// Holds the calls that reach it while closed: a test closes it, waits until
// a caller is inside, and opens it again.
class Gate {
public:
    void close()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_entered = 0;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = false;
        m_changed.notify_all();
    }
    // Called by the fake: waits while the gate is closed.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_closed)
            return;
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
    }
    // Waits until `count` callers wait at the gate.
    void waitEntered(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_entered = 0;
};

// One thrown by a fake on request.
struct FakeFailure : std::runtime_error {
    FakeFailure() : std::runtime_error("fake service failure") {}
};

// What each fake shares: call counts by name, a gate and a pending throw.
class FakeCalls {
public:
    int calls(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_calls.find(name);
        return found == m_calls.end() ? 0 : found->second;
    }
    int totalCalls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int total = 0;
        for (const auto& entry : m_calls)
            total += entry.second;
        return total;
    }
    // The next call of `name` throws.
    void throwOnce(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_throwing = name;
    }
    Gate& gate(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_gates[name];
    }

    // Counts the call, waits at its gate, then throws when asked to.
    void call(const std::string& name) const
    {
        Gate* gate = nullptr;
        bool fail = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_calls[name];
            gate = &m_gates[name];
            if (m_throwing == name) {
                m_throwing.clear();
                fail = true;
            }
        }
        gate->pass();
        if (fail)
            throw FakeFailure();
    }

private:
    mutable std::mutex m_lock;
    mutable std::map<std::string, int> m_calls;
    mutable std::map<std::string, Gate> m_gates;
    mutable std::string m_throwing;
};

class FakeConnectionService : public obd::IConnectionService,
                              public vantrel::Notifier<obd::IConnectionServiceObserver> {
public:
    bool isConnected() override { return m_connected; }
    std::string standardDescription() override { return {}; }
    std::shared_ptr<obd::IDevice> device() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_device;
    }

    void setDevice(std::shared_ptr<obd::IDevice> device)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_device = std::move(device);
    }
    void open()
    {
        m_connected = true;
        notify(&obd::IConnectionServiceObserver::onConnectionOpened);
    }
    void close()
    {
        m_connected = false;
        notify(&obd::IConnectionServiceObserver::onConnectionClosed);
    }
    void changeEcu() { notify(&obd::IConnectionServiceObserver::onEcuChanged); }
    void setConnected(bool connected) { m_connected = connected; }
    std::size_t observerCount() const { return m_observers.size(); }
    const std::vector<obd::IConnectionServiceObserver*>& observers() const { return m_observers; }

private:
    std::atomic<bool> m_connected{false};
    std::mutex m_lock;
    std::shared_ptr<obd::IDevice> m_device;
};

// Counts the connection events it hears.
class CountingObserver : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    explicit CountingObserver(obd::IConnectionService* service) : m_service(service) { attachTo(service); }
    ~CountingObserver() override { detachFrom(m_service); }
    void onConnectionOpened() override { ++events; }
    void onEcuChanged() override { ++events; }
    void onConnectionClosed() override { ++events; }
    int events = 0;

private:
    obd::IConnectionService* m_service;
};

inline std::shared_ptr<obd::SensorDataModel> MakeSensor(int uid, const std::string& value,
                                                        MeasurementUnit unit = static_cast<MeasurementUnit>(0))
{
    auto reading = std::make_shared<obd::SensorValueDataModel>(uid, value, value, value, value);
    return std::make_shared<obd::SensorDataModel>(uid, "sensor " + std::to_string(uid), unit, reading,
                                                  std::make_shared<obd::SensorDataModel::Numeric>(0, 100));
}

inline std::shared_ptr<obd::DtcDataModel> MakeCode(const std::string& code)
{
    return std::make_shared<obd::DtcDataModel>(code, "description of " + code, "Powertrain");
}

class FakeSensorService : public obd::ISensorService {
public:
    using Sensors = std::vector<std::shared_ptr<obd::SensorDataModel>>;

    std::vector<Id> fetchSupportedPids() override
    {
        call("fetchSupportedPids");
        std::lock_guard<std::mutex> lock(m_lock);
        return pids;
    }
    std::shared_ptr<obd::ParameterDataModel> fetchParameter(Id id) override
    {
        call("fetchParameter");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = parameters.find(id);
        return found == parameters.end() ? nullptr : found->second;
    }
    Sensors fetchValues(Id id) override
    {
        call("fetchValues");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = values.find(id);
        return found == values.end() ? Sensors() : found->second;
    }
    bool isSupported(Id id) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_supportQueries;
        return supported.count(id) != 0;
    }

    void setValues(Id id, Sensors sensors)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        values[id] = std::move(sensors);
    }
    void setPids(std::vector<Id> list)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        pids = std::move(list);
    }

    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    void throwOnce(const std::string& name) { m_fake.throwOnce(name); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    std::vector<Id> pids;
    std::map<Id, std::shared_ptr<obd::ParameterDataModel>> parameters;
    std::map<Id, Sensors> values;
    std::map<Id, bool> supported;

private:
    void call(const std::string& name) { m_fake.call(name); }
    FakeCalls m_fake;
    std::mutex m_lock;
    int m_supportQueries = 0;
};

class FakeTroubleCodeService : public obd::ITroubleCodeService {
public:
    using Codes = std::vector<std::shared_ptr<obd::DtcDataModel>>;

    Codes fetchConfirmedCodes(bool* ok) override { return codes("fetchConfirmedCodes", confirmed, ok); }
    Codes fetchPendingCodes(bool* ok) override { return codes("fetchPendingCodes", pending, ok); }
    Codes fetchPermanentCodes(bool* ok) override { return codes("fetchPermanentCodes", permanent, ok); }
    std::shared_ptr<MilStatus> fetchMilStatus() override
    {
        m_fake.call("fetchMilStatus");
        std::lock_guard<std::mutex> lock(m_lock);
        return mil ? std::make_shared<MilStatus>(*mil) : nullptr;
    }
    std::shared_ptr<obd::SensorDataModel> fetchDistance(bool) override
    {
        m_fake.call("fetchDistance");
        return nullptr;
    }
    std::shared_ptr<obd::SensorDataModel> fetchRuntime(bool) override
    {
        m_fake.call("fetchRuntime");
        return nullptr;
    }
    std::shared_ptr<obd::DtcDataModel> fetchFreezeFrameTroubleCode(unsigned char frame, bool* ok) override
    {
        m_fake.call("fetchFreezeFrameTroubleCode");
        std::lock_guard<std::mutex> lock(m_lock);
        if (ok)
            *ok = frameCodeRead;
        auto found = frameCodes.find(frame);
        return !frameCodeRead || found == frameCodes.end() ? nullptr : found->second;
    }
    std::vector<Id> fetchFreezeFramePids(unsigned char frame) override
    {
        m_fake.call("fetchFreezeFramePids");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = framePids.find(frame);
        return found == framePids.end() ? std::vector<Id>() : found->second;
    }
    std::shared_ptr<obd::ParameterDataModel> fetchFreezeFrameParameter(unsigned char frame, Id id) override
    {
        m_fake.call("fetchFreezeFrameParameter");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = frameParameters.find({frame, id});
        return found == frameParameters.end() ? nullptr : found->second;
    }
    bool resetCodes() const override
    {
        m_fake.call("resetCodes");
        std::lock_guard<std::mutex> lock(m_lock);
        return resetResult;
    }

    // Changes the answers under the fake's lock (other threads may be calling).
    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(*this);
    }

    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    void throwOnce(const std::string& name) { m_fake.throwOnce(name); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    Codes confirmed, pending, permanent;
    bool codesRead = true;
    std::shared_ptr<MilStatus> mil;
    std::map<unsigned char, std::shared_ptr<obd::DtcDataModel>> frameCodes;
    bool frameCodeRead = true;
    std::map<unsigned char, std::vector<Id>> framePids;
    std::map<std::pair<unsigned char, Id>, std::shared_ptr<obd::ParameterDataModel>> frameParameters;
    bool resetResult = true;

private:
    Codes codes(const std::string& name, const Codes& list, bool* ok)
    {
        m_fake.call(name);
        std::lock_guard<std::mutex> lock(m_lock);
        if (ok)
            *ok = codesRead;
        return codesRead ? list : Codes();
    }
    FakeCalls m_fake;
    mutable std::mutex m_lock;
};

class FakeRoutineService : public obd::IRoutineService {
public:
    using Routines = std::vector<std::shared_ptr<obd::TestRoutineDataModel>>;

    Routines fetchTestRoutines() override
    {
        m_fake.call("fetchTestRoutines");
        std::lock_guard<std::mutex> lock(m_lock);
        return routines;
    }
    std::shared_ptr<obd::TestRoutineDataModel> activateTestRoutine(int id) override
    {
        m_fake.call("activateTestRoutine");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = activations.find(id);
        return found == activations.end() ? nullptr : found->second;
    }

    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(*this);
    }

    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    void throwOnce(const std::string& name) { m_fake.throwOnce(name); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    Routines routines;
    std::map<int, std::shared_ptr<obd::TestRoutineDataModel>> activations;

private:
    FakeCalls m_fake;
    std::mutex m_lock;
};

inline std::shared_ptr<obd::TestRoutineDataModel> MakeRoutine(int id, int result = 2)
{
    return std::make_shared<obd::TestRoutineDataModel>(id, result, "", "routine " + std::to_string(id), "");
}

} // namespace tvn::test
