#pragma once

// The vehicle dialogs' test rig: the OBD library's real facade, the real
// vehicle manager over a profile store in memory, the bridge's ECU repository
// and an application controller that hands them out; connect() opens a
// connection to the simulated petrol car, in process, with the VIN the test
// chose, and waits until the manager has recognised the car or not.

#include <QThreadPool>

#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "fakeapplicationcontroller.h"
#include "scenario.h"
#include "services/vehicles/ivehiclemanager.h"

namespace obd {
class DataBridge;
class IObdTorvane;
} // namespace obd

namespace obd::test {
class MemorySettings;
}

namespace elmsim {
class Simulator;
}

namespace tvn {
class EcuRepository;
}

namespace torvane {
class VehicleManager;
}

namespace torvane::test {

class VehicleRig : public vantrel::IEventListener<VehicleManagerEvent> {
public:
    // The manager starts with these profiles, in this order.
    explicit VehicleRig(const std::vector<std::shared_ptr<VehicleDescriptor>>& profiles = {});
    ~VehicleRig() override;

    // The shipped petrol car with this VIN on its engine ECU; an empty VIN
    // makes the car report the VIN unsupported.
    static elmsim::Scenario petrolCar(const std::string& vin);
    static std::shared_ptr<VehicleDescriptor> profile(const std::string& name, const std::string& plate,
                                                      const std::string& vin = {});

    // Opens the connection and waits for the manager's event; true when both happened.
    bool connect(const std::string& vin);
    void setImperial(bool imperial);
    std::vector<std::string> vehicleIds();

    IApplicationController* controller() { return &m_controller; }
    IVehicleManager* vehicles();
    elmsim::Simulator* simulator() { return m_sim.get(); }
    const std::shared_ptr<obd::IObdTorvane>& facade() const { return m_facade; }
    // Every manager event so far.
    const std::vector<VehicleManagerEvent>& events() const { return m_events; }

    void onEvent(const VehicleManagerEvent& event) override { m_events.push_back(event); }

private:
    std::shared_ptr<obd::test::MemorySettings> m_librarySettings;
    std::shared_ptr<obd::IObdTorvane> m_facade;
    std::unique_ptr<VehicleManager> m_manager;
    std::shared_ptr<tvn::EcuRepository> m_ecuRepository;
    FakeApplicationController m_controller;
    std::unique_ptr<elmsim::Simulator> m_sim;
    std::shared_ptr<obd::DataBridge> m_bridge;
    std::vector<VehicleManagerEvent> m_events;
};

} // namespace torvane::test
