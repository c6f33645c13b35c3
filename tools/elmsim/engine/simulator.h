#pragma once

// The simulated adapter and car, in-process.
//
//   elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));  // or Scenario::fromJson(text)
//   auto bridge = std::make_shared<obd::DataBridge>();
//   sim.attach(bridge);      // plays the GUI's transport on the bridge's IDataBridge face
//   ... the library talks to `bridge` as its IDataConnection ...
//   sim.detach();            // stops the transport threads (also done by the destructor)
//
// While attached, two threads play the GUI's transport: a write thread that
// takes the library's bytes with IDataBridge::get (100 ms wait) and a read
// thread that runs the adapter and hands its answers back with
// IDataBridge::set, in chunks. Detach before the bridge is destroyed; the
// simulator keeps a reference to it while attached.
//
// Fault injection and timing (thread-safe, applied from the next command):
//   sim.addFault({"010C", elmsim::FaultKind::NoData});   // command prefix, kind, skip, count ...
//   sim.setLatency("0100", 200);   sim.setChunkSizes({3, 1, 7});
//   sim.setLinkFaults(faults);     // copies, unasked frames, a restart ... (LinkFaults)
// Everything is instant unless a latency is set. `commands()` lists the
// latest commands the adapter received (upper case, spaces removed; the
// last 10,000, or as many as setCommandLogLimit allows, 0 for none).

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "obd/link/idatabridge.h"
#include "scenario.h"

namespace elmsim {

class Simulator {
public:
    explicit Simulator(const Scenario& scenario);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void attach(std::shared_ptr<obd::IDataBridge> bridge);
    void detach();
    bool attached() const;

    void addFault(const FaultRule& rule);
    void clearFaults();
    void setLatency(const std::string& command, int ms);
    void setTiming(const Timing& timing);
    void setChunkSizes(const std::vector<size_t>& sizes);
    // The faults of the adapter's link, as a whole (see LinkFaults).
    void setLinkFaults(const LinkFaults& faults);
    // Models the host's serial rate: while it differs from the adapter's,
    // bytes in both directions arrive garbled. 0 (the default) models nothing.
    void setHostBaudRate(int rate);

    std::vector<std::string> commands() const;
    // The latest OBD requests with the answers written, in order (bounded like commands()).
    std::vector<AnsweredRequest> answers() const;
    void setCommandLogLimit(size_t limit);
    int adapterBaudRate() const;
    Engine& engine() { return m_engine; }

private:
    class BridgeLink;

    Engine m_engine;
    std::shared_ptr<obd::IDataBridge> m_bridge;
    std::unique_ptr<BridgeLink> m_link;
    std::atomic<bool> m_stop{false};
    std::thread m_writer; // IDataBridge::get -> the adapter's input
    std::thread m_reader; // the adapter -> IDataBridge::set
    std::atomic<int> m_hostBaudRate{0};
};

} // namespace elmsim
