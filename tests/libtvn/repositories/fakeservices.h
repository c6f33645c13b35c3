/*
 * Lets a test script what the OBD services answer and watch how code calls them, also from several
 * threads. A counted fetch first goes through FakeCalls, which counts it by name, waits at that
 * name's Gate and may throw. The fake then takes its own lock and copies the answer out, so a test
 * can replace an answer while a caller is held. For that, close the gate, start the call, wait
 * until it has entered, change the answer and open the gate. Answers lie in public fields: set
 * them directly while no other thread calls, otherwise through change() or a setter.
 */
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
#include <type_traits>
#include <utility>
#include <vector>

#include "common/notifier.h"
#include "fakedevice.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/framework/parameterdatamodel.h"
#include "obd/framework/sensordatamodel.h"
#include "obd/framework/sensorvaluedatamodel.h"
#include "obd/framework/testroutinedatamodel.h"
#include "obd/link/idevice.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/idiagnosticsservice.h"
#include "obd/services/iecuservice.h"
#include "obd/services/iroutineservice.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroublecodeservice.h"
#include "obd/services/itroubleshootingservice.h"

namespace tvn::test {

using Id = obd::ParameterIdentifier::Id;

// Holds the calls that reach it while closed: a test closes it, waits until
// a caller is inside, and opens it again.
class Gate {
public:
    // Close the gate before starting the call that is to be held: a caller that arrives while it
    // is open is neither stopped nor counted.
    void close()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        // Starts a new round, so that callers counted in an earlier closing can't satisfy
        // waitEntered() in this one.
        m_entered = 0;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = false;
        // Held callers and waitEntered() sleep on the same condition variable with different
        // conditions, so all must wake and check their own; waking a single one could pick the
        // wrong sleeper.
        m_changed.notify_all();
    }
    // Called by the fake: waits while the gate is closed.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_closed)
            return;
        // Counting and notifying come before the wait, as this is what wakes waitEntered(). The
        // wait itself gives up the lock, which lets open() in.
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
    }
    // Waits until `count` callers wait at the gate.
    void waitEntered(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // There is no time limit: if too few callers come, the test hangs here. With a count of 2
        // the first arrival wakes this wait, 1 >= 2 fails, and it sleeps on until the second.
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closed = false;
    // Arrivals since the last close(), not callers still inside: open() leaves the number as it
    // is, so waitEntered() also returns when the callers have already gone on.
    int m_entered = 0;
};

// One thrown by a fake on request.
struct FakeFailure : std::runtime_error {
    // A type of its own lets a test expect exactly this failure and not mistake another
    // runtime_error for it.
    FakeFailure()
        : std::runtime_error("fake service failure")
    {
    }
};

// What each fake shares: call counts by name, a gate and a pending throw.
class FakeCalls {
public:
    int calls(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Looks up without adding an entry; a name that was never called, or is misspelt in the
        // test, gives 0.
        auto found = m_calls.find(name);
        return found == m_calls.end() ? 0 : found->second;
    }
    int totalCalls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Sums over the names: two calls of fetchValues and one of fetchParameter give 3.
        int total = 0;
        for (const auto& entry : m_calls)
            total += entry.second;
        return total;
    }
    // The next call of `name` throws.
    void throwOnce(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // There is one slot for all names, so a second request replaces one that has not been used
        // up yet.
        m_throwing = name;
    }
    Gate& gate(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Creates an open gate on first use, in place, since a Gate with its mutex can't be
        // copied. The reference stays good after the lock is released: a std::map doesn't move its
        // elements when it grows, and nothing here erases one.
        return m_gates[name];
    }

    // Counts the call, waits at its gate, then throws when asked to.
    void call(const std::string& name) const
    {
        Gate* gate = nullptr;
        bool fail = false;
        {
            // This scope must end before the wait at the gate. With m_lock held there, calls(),
            // gate() and calls of other names would block as long as one caller is held.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_calls[name];
            gate = &m_gates[name];
            // The failure is claimed on arrival and cleared at once, so just one call gets it. A
            // throwOnce() made while a caller is held at the gate hits the next call of that name,
            // not the held one.
            if (m_throwing == name) {
                m_throwing.clear();
                fail = true;
            }
        }
        // By now the call is counted, so calls() includes callers still held. The throw comes
        // after the gate, which lets a test hold a call and have it fail on release.
        gate->pass();
        if (fail)
            throw FakeFailure();
    }

private:
    // The state is mutable because call() is const, so that const service methods such as
    // resetCodes() can be counted too.
    mutable std::mutex m_lock;
    mutable std::map<std::string, int> m_calls;
    mutable std::map<std::string, Gate> m_gates;
    mutable std::string m_throwing;
};

// Connection state, device and events are set separately by the test: open() and close() don't
// touch the device, and setDevice() neither connects nor notifies.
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
        // The state changes before the observers hear of it, so one that asks isConnected() from
        // its handler already gets true.
        m_connected = true;
        notify(&obd::IConnectionServiceObserver::onConnectionOpened);
    }
    void close()
    {
        // As in open(), the state goes first. The device stays set, so device() still returns it
        // after closing.
        m_connected = false;
        notify(&obd::IConnectionServiceObserver::onConnectionClosed);
    }
    // Sends the event alone; the connected state stays as it was.
    void changeEcu() { notify(&obd::IConnectionServiceObserver::onEcuChanged); }
    // Changes the state silently, for tests that need a connection state without an event.
    void setConnected(bool connected) { m_connected = connected; }
    std::size_t observerCount() const { return m_observers.size(); }
    const std::vector<obd::IConnectionServiceObserver*>& observers() const { return m_observers; }

private:
    // Atomic, so it is read and written without m_lock, which guards only the device pointer.
    std::atomic<bool> m_connected{false};
    std::mutex m_lock;
    std::shared_ptr<obd::IDevice> m_device;
};

// Counts the connection events it hears.
class CountingObserver : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    explicit CountingObserver(obd::IConnectionService* service)
        : m_service(service)
    {
        // Attached for the whole life of the object and detached through the same raw pointer in
        // the destructor, so the service must outlive the observer.
        attachTo(service);
    }
    ~CountingObserver() override { detachFrom(m_service); }
    void onConnectionOpened() override { ++events; }
    void onEcuChanged() override { ++events; }
    void onConnectionClosed() override { ++events; }
    // A plain int without a lock: reading it must not overlap with an event sent from another
    // thread. The three kinds of event share this one count, so opening and then closing gives 2.
    int events = 0;

private:
    obd::IConnectionService* m_service;
};

// Puts the same text into all four text arguments of the reading and derives the name from the
// uid: MakeSensor(120, "850") is named "sensor 120" and reads "850" throughout.
inline std::shared_ptr<obd::SensorDataModel> MakeSensor(int uid, const std::string& value,
                                                        MeasurementUnit unit = static_cast<MeasurementUnit>(0))
{
    auto reading = std::make_shared<obd::SensorValueDataModel>(uid, value, value, value, value);
    return std::make_shared<obd::SensorDataModel>(uid, "sensor " + std::to_string(uid), unit, reading,
                                                  std::make_shared<obd::SensorDataModel::Numeric>(0, 100));
}

// The description is built from the code, so records made for different codes also differ in their
// text.
inline std::shared_ptr<obd::DtcDataModel> MakeCode(const std::string& code)
{
    return std::make_shared<obd::DtcDataModel>(code, "description of " + code, "Powertrain");
}

// Each fetch passes call() before it takes m_lock, so a caller held at a gate blocks neither the
// setters nor other fetches, and gets the answer that is set when the gate opens.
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
        // An id without an entry gives null. A known id gives the stored record itself, so
        // repeated fetches return the same pointer until the test replaces it.
        return found == parameters.end() ? nullptr : found->second;
    }
    Sensors fetchValues(Id id) override
    {
        call("fetchValues");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = values.find(id);
        // The vector is copied under the lock, but its records are shared with the fake. An id
        // without an entry gives an empty list, the same answer as an entry set to an empty list.
        return found == values.end() ? Sensors() : found->second;
    }
    bool isSupported(Id id) override
    {
        // Doesn't go through FakeCalls: support queries don't show in calls() or totalCalls(),
        // can't be held and don't throw. The key alone decides, the bool stored with it is not
        // looked at.
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_supportQueries;
        return supported.count(id) != 0;
    }

    void setValues(Id id, Sensors sensors)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Replaces the whole list for the id, so an empty one takes earlier readings away.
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

    // The fetches read these under m_lock; writing them directly is for the setup, before another
    // thread calls the fake.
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

// Separates "read, nothing there" from "not read": the first leaves ok true with an empty or null
// answer, the second sets ok false and withholds what is stored.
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
        // Hands out a fresh copy each time, so a later change to mil doesn't reach a status
        // already fetched. Without a status set the answer is null.
        return mil ? std::make_shared<MilStatus>(*mil) : nullptr;
    }
    // Distance and runtime have no answer to set: the call is counted and can be held or made to
    // throw, then gives null.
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
        // The flag reports the read, not the find: a frame without an entry gives null with ok
        // true, while frameCodeRead false gives null with ok false even if a code is stored.
        // Callers may pass null for ok.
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
        // Has no flag, so an unknown frame can't be told from a frame with an empty list.
        return found == framePids.end() ? std::vector<Id>() : found->second;
    }
    std::shared_ptr<obd::ParameterDataModel> fetchFreezeFrameParameter(unsigned char frame, Id id, bool* ok) override
    {
        m_fake.call("fetchFreezeFrameParameter");
        std::lock_guard<std::mutex> lock(m_lock);
        if (ok)
            *ok = frameParameterRead;
        // Keyed by frame and id together: the same id stored for frame 0 is not found for frame 1.
        // The flag works as for the trouble code.
        auto found = frameParameters.find({frame, id});
        return !frameParameterRead || found == frameParameters.end() ? nullptr : found->second;
    }
    bool resetCodes() const override
    {
        m_fake.call("resetCodes");
        std::lock_guard<std::mutex> lock(m_lock);
        // Only reports the result that was set; the code lists keep their content, so a test that
        // wants them gone after a reset empties them itself.
        return resetResult;
    }

    // Changes the answers under the fake's lock (other threads may be calling).
    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The function runs with m_lock held and that mutex is not recursive, so it may set fields
        // but must not call a fetch of the same fake, which would lock it again.
        f(*this);
    }

    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    void throwOnce(const std::string& name) { m_fake.throwOnce(name); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    Codes confirmed, pending, permanent;
    // One flag for the confirmed, pending and permanent lists, so they succeed or fail together.
    bool codesRead = true;
    std::shared_ptr<MilStatus> mil;
    std::map<unsigned char, std::shared_ptr<obd::DtcDataModel>> frameCodes;
    bool frameCodeRead = true;
    std::map<unsigned char, std::vector<Id>> framePids;
    std::map<std::pair<unsigned char, Id>, std::shared_ptr<obd::ParameterDataModel>> frameParameters;
    bool frameParameterRead = true;
    bool resetResult = true;

private:
    // The list comes by reference and is copied only after the gate, under the lock; a copy made
    // by the caller would miss a change made while the call was held.
    Codes codes(const std::string& name, const Codes& list, bool* ok)
    {
        m_fake.call(name);
        std::lock_guard<std::mutex> lock(m_lock);
        // Flag and list are taken under the same lock, so a concurrent change() can't pair the
        // flag of one state with the codes of another.
        if (ok)
            *ok = codesRead;
        return codesRead ? list : Codes();
    }
    FakeCalls m_fake;
    mutable std::mutex m_lock;
};

// The list of routines and the outcomes of activating them are independent: activating a routine
// doesn't alter routines, and an id needs no place in the list to have an outcome.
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
        // An id with no outcome set gives null.
        return found == activations.end() ? nullptr : found->second;
    }

    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Runs under m_lock, so the function must set fields only and not fetch from this fake.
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

// Only the id, the result and the middle text vary: MakeRoutine(3) is called "routine 3" and its
// other two texts are empty.
inline std::shared_ptr<obd::TestRoutineDataModel> MakeRoutine(int id, int result = 2)
{
    return std::make_shared<obd::TestRoutineDataModel>(id, result, "", "routine " + std::to_string(id), "");
}

// A record of the library that the repositories hand on without reading it:
// a distinct pointer that nobody dereferences (some of these records cannot
// be made outside the library).
template <typename T>
std::shared_ptr<T> Opaque()
{
    // Raw memory with the size and alignment of T. No constructor of T runs, so this works for
    // types that can't be built here, though T must be a complete type for sizeof.
    auto storage = std::make_shared<std::aligned_storage_t<sizeof(T), alignof(T)>>();
    // Shares ownership with the storage while pointing at it as a T. The last pointer frees the
    // raw memory and runs no destructor of T, which is right as no T was ever constructed.
    return std::shared_ptr<T>(storage, reinterpret_cast<T*>(storage.get()));
}

// Each record has its own storage, so the pointers in the list differ and a test can check
// identity and order by comparing them.
template <typename T>
std::vector<std::shared_ptr<T>> Opaques(int count)
{
    std::vector<std::shared_ptr<T>> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Opaque<T>());
    return records;
}

// Calls go by short names rather than method names: gate("sinceReset") holds
// fetchReadinessMonitorsSinceReset(). A method name passed to calls() gives 0, and a gate under
// one is never reached.
class FakeDiagnosticsService : public obd::IDiagnosticsService {
public:
    using Readiness = std::vector<std::shared_ptr<obd::ReadinessMonitorDataModel>>;
    using Record = std::shared_ptr<obd::VehicleOperationDataModel>;

    Readiness fetchReadinessMonitorsSinceReset(bool* ok = nullptr) override
    {
        return readAnswer(answer("sinceReset", sinceReset), ok);
    }
    Readiness fetchReadinessMonitorsThisCycle(bool* ok = nullptr) override
    {
        return readAnswer(answer("thisCycle", thisCycle), ok);
    }
    // The library's failure flag: an empty readiness list is a failed read.
    static Readiness readAnswer(Readiness list, bool* ok)
    {
        // Judged from the list handed out, not from the reads flag, so a failed readiness read is
        // set up by leaving the list empty.
        if (ok)
            *ok = !list.empty();
        return list;
    }
    std::vector<std::shared_ptr<obd::DiagnosticMonitorDataModel>> fetchDiagnosticMonitors(bool* ok = nullptr) override
    {
        if (ok)
            *ok = reads;
        return answer("monitors", monitors);
    }
    std::vector<std::shared_ptr<obd::PerformanceCounterDataModel>> fetchPerformanceCounters(bool* ok = nullptr) override
    {
        if (ok)
            *ok = reads;
        return answer("counters", counters);
    }
    std::vector<obd::OxygenSensorLocation> fetchOxygenSensorLocations(bool* ok = nullptr) override
    {
        if (ok)
            *ok = reads;
        return answer("locations", locations);
    }
    std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>
    fetchOxygenSensorMonitors(obd::OxygenSensorLocation location, bool* ok = nullptr) override
    {
        if (ok)
            *ok = reads;
        // Looks up by location and so doesn't use answer(): the call is counted and gated as
        // "oxygen" for all locations together and adds nothing to order().
        m_fake.call("oxygen");
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = oxygen.find(location);
        return found == oxygen.end() ? std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>()
                                     : found->second;
    }
    bool areOxygenSensorMonitorsComplete() override { return answer("complete", complete); }
    Record fetchVodEngineRunIdleTime() override { return answer("engineRunIdle", engineRunIdle); }
    Record fetchVodDistanceFuelUsed() override { return answer("distanceFuel", distanceFuel); }
    Record fetchVodPkeEoe() override { return answer("pkeEoe", pkeEoe); }
    Record fetchVodPsa() override { return answer("psa", psa); }

    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Holds m_lock throughout, so neither order() nor a fetch may be called from inside the
        // function.
        f(*this);
    }
    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    // The names of the calls in order.
    std::vector<std::string> order() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_order;
    }
    void throwOnce(const std::string& name) { m_fake.throwOnce(name); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    Readiness sinceReset, thisCycle;
    std::vector<std::shared_ptr<obd::DiagnosticMonitorDataModel>> monitors;
    std::vector<std::shared_ptr<obd::PerformanceCounterDataModel>> counters;
    std::vector<obd::OxygenSensorLocation> locations;
    std::map<obd::OxygenSensorLocation, std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>> oxygen;
    bool complete = false;
    // What the monitor, counter, location and oxygen-sensor reads say of
    // themselves.
    bool reads = true;
    // Left null until the test sets them; the fetches hand that null on.
    Record engineRunIdle, distanceFuel, pkeEoe, psa;

private:
    // Takes the field by reference, so the value is copied at the return, after the gate and under
    // the lock, and includes changes made while the call was held.
    template <typename V>
    V answer(const std::string& name, const V& value)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Noted on arrival, so a call that is held at its gate or throws still appears in
            // order().
            m_order.push_back(name);
        }
        // The lock is released around this call and taken again afterwards; keeping it would make
        // change() and order() block while a caller is held.
        m_fake.call(name);
        std::lock_guard<std::mutex> lock(m_lock);
        return value;
    }
    FakeCalls m_fake;
    mutable std::mutex m_lock;
    std::vector<std::string> m_order;
};

// An ECU service whose texts and items are set by the test: an item is
// supported when it has an entry.
class FakeEcuService : public obd::IEcuService {
public:
    std::vector<std::shared_ptr<obd::ParameterDataModel>> fetchParameters() override
    {
        // Counted under the full method name, unlike the items, which use their short keys.
        m_fake.call("fetchParameters");
        std::lock_guard<std::mutex> lock(m_lock);
        return parameters;
    }
    bool isSupported(Id id) override { return supportedPids.count(id) != 0; }
    // The four texts skip FakeCalls, so they don't add to totalCalls() and can't be held.
    std::string standardDescription() override { return text("standard"); }
    std::string transportProtocolDescription() override { return text("protocol"); }
    std::string ecuName() override { return text("name"); }
    std::string ecuDescription() override { return text("description"); }
    // Asking for support is not counted, only reading is. The key decides: an entry with an empty
    // text is a supported item whose read gives nothing.
    bool isVinSupported() override { return has("vin"); }
    std::string fetchVin() override { return read("vin"); }
    bool isCalibrationIdsSupported() override { return lists.count("calid") != 0; }
    std::vector<std::string> fetchCalibrationIds() override { return readList("calid"); }
    bool isCalibrationVerificationNumbersSupported() override { return lists.count("cvn") != 0; }
    std::vector<std::string> fetchCalibrationVerificationNumbers() override { return readList("cvn"); }
    bool isEngineSerialNumberSupported() override { return has("esn"); }
    std::string fetchEngineSerialNumber() override { return read("esn"); }
    bool isErotanSupported() override { return has("erotan"); }
    std::string fetchErotan() override { return read("erotan"); }
    bool isGtrNumberSupported() override { return has("gtr"); }
    std::string fetchGtrNumber() override { return read("gtr"); }
    bool isFueledEngineOperationSupported() override { return has("feo"); }
    std::string fetchFueledEngineOperation() override { return read("feo"); }
    bool isCertificationTestGroupSupported() override { return has("ctg"); }
    std::string fetchCertificationTestGroup() override { return read("ctg"); }
    bool isDistanceTraveledSinceEvapSupported() override { return has("evap"); }
    std::string fetchDistanceTraveledSinceEvap() override { return read("evap"); }
    bool isMotorcycleCategoryTypeApprovalSupported() override { return has("moto"); }
    std::string fetchMotorcycleCategoryTypeApproval() override { return read("moto"); }

    template <typename F>
    void change(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(*this);
    }
    // Reads of items, by item name ("vin", "calid", "esn" ...).
    int calls(const std::string& name) const { return m_fake.calls(name); }
    int totalCalls() const { return m_fake.totalCalls(); }
    Gate& gate(const std::string& name) { return m_fake.gate(name); }

    std::map<std::string, std::string> texts;              // standard, protocol, name, description
    std::map<std::string, std::string> items;              // supported single items and their reads
    std::map<std::string, std::vector<std::string>> lists; // supported lists and their reads
    std::vector<std::shared_ptr<obd::ParameterDataModel>> parameters;
    std::map<Id, bool> supportedPids;

private:
    // A text that was not set comes back empty.
    std::string text(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = texts.find(name);
        return found == texts.end() ? std::string() : found->second;
    }
    bool has(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return items.count(name) != 0;
    }
    std::string read(const std::string& name)
    {
        // The item key is also the call name, so gate("vin") holds fetchVin() and calls("vin")
        // counts its reads.
        m_fake.call(name);
        std::lock_guard<std::mutex> lock(m_lock);
        return items[name];
    }
    std::vector<std::string> readList(const std::string& name)
    {
        m_fake.call(name);
        std::lock_guard<std::mutex> lock(m_lock);
        return lists[name];
    }
    FakeCalls m_fake;
    std::mutex m_lock;
};

// Plays both directions of the service: it answers a command with a fixed reply and pushes log
// entries to its observers when the test calls log().
class FakeTroubleshootingService : public obd::ITroubleshootingService,
                                   public vantrel::Notifier<obd::ITroubleshootingServiceObserver> {
public:
    std::string sendMessage(const std::string& command, int32_t timeoutMs) override
    {
        m_fake.call("sendMessage");
        std::lock_guard<std::mutex> lock(m_lock);
        // Recorded after the gate, so while a call is held these still show the command before it.
        // The timeout is only noted, nothing waits for it.
        lastCommand = command;
        lastTimeout = timeoutMs;
        return reply;
    }
    void enableDataLog() override { m_enabled = true; }
    bool isDataLogEnabled() override { return m_enabled; }
    void disableDataLog() override { m_enabled = false; }

    // As the library does on a bus thread: every observer, without a lock.
    void log(const std::shared_ptr<obd::MessageDataModel>& entry)
    {
        // Doesn't look at m_enabled: the entry goes out whether the data log is on or off, and the
        // test chooses when to send one.
        notify(&obd::ITroubleshootingServiceObserver::onLogEntryAdded, entry);
    }
    std::size_t observerCount() const { return m_observers.size(); }
    int calls(const std::string& name) const { return m_fake.calls(name); }

    std::string reply;
    std::string lastCommand;
    int32_t lastTimeout = 0;

private:
    FakeCalls m_fake;
    std::mutex m_lock;
    // Atomic, so the switch can be flipped and read from different threads without m_lock.
    std::atomic<bool> m_enabled{false};
};

// An adapter driver with the identity texts set by the test.
class TextDevice : public obd::test::FakeDevice {
public:
    // The texts are fixed at construction and have no setter, so they are read without a lock; all
    // other behaviour is inherited from FakeDevice.
    TextDevice(std::string name, std::string description, std::string identification)
        : m_name(std::move(name))
        , m_description(std::move(description))
        , m_identification(std::move(identification))
    {
    }
    std::string device() override { return m_name; }
    std::string description() override { return m_description; }
    std::string identification() override { return m_identification; }

private:
    std::string m_name, m_description, m_identification;
};

} // namespace tvn::test
