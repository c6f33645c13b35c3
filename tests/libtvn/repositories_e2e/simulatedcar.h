#pragma once

// A simulated car behind the program's side of a connection: the library's
// facade, a connection bridge over a played bus, and the simulator's engine
// as the adapter. Repositories are made from `facade` before connecting, as
// the program makes them at start.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine.h"
#include "memorysettings.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "scenario.h"
#include "simulatedbus.h"
#include "troublecodedatabase.h"
#include "tvn/connectionbridge.h"

namespace tvn::test {

class SimulatedCar {
public:
    explicit SimulatedCar(const std::string& scenario)
        : SimulatedCar(elmsim::Scenario::load(scenario))
    {
    }
    explicit SimulatedCar(const elmsim::Scenario& scenario)
        : engine(scenario)
        , facade(obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>()))
    {
        obd::test::loadTroubleCodeDatabase();
    }
    ~SimulatedCar() { disconnect(); }
    SimulatedCar(const SimulatedCar&) = delete;
    SimulatedCar& operator=(const SimulatedCar&) = delete;

    bool connect()
    {
        m_bridge = std::make_unique<ConnectionBridge>(facade->connectionManager(), &m_listener);
        m_bus = std::make_unique<SimulatedBus>(*m_bridge, &engine);
        return m_bridge->connect(obd::DLP_AUTOMATIC, false);
    }

    // Closes the library side, then stops the bus and drops the bridge.
    void disconnect()
    {
        if (!m_bridge)
            return;
        m_bridge->disconnect();
        m_bus->stop();
        m_bus.reset();
        m_bridge.reset();
    }

    // Waits (bounded) until the adapter has received `command` `count` times.
    bool waitForCommand(const std::string& command, int count = 1)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const auto log = engine.commandLog();
            if (std::count(log.begin(), log.end(), command) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    elmsim::Engine engine;
    std::shared_ptr<obd::IObdTorvane> facade;

private:
    class Listener : public obd::IConnectionPhaseListener {
    public:
        void onPhaseChanged(obd::ConnectionPhase) override {}
    };

    Listener m_listener;
    std::unique_ptr<ConnectionBridge> m_bridge;
    std::unique_ptr<SimulatedBus> m_bus;
};

} // namespace tvn::test
