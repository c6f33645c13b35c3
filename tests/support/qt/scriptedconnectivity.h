#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "scriptedfacade.h"
#include "services/iapplicationcontroller.h"

namespace obd {
class IConnectionService;
}

namespace obd::test {
class MemorySettings;
}

namespace torvane {
class ConnectionOptions;
}

namespace torvane::test {

// The connection side of the program without an adapter, for view and view
// model tests: the real connection options and connectivity manager over a
// scripted library (ScriptedFacade) and scripted buses, handed out as an
// application controller. Every bus the manager asks for is a new
// ScriptedMessageBus, first given to scriptBus. The options select TCP to
// "192.168.0.10":35000, which is never contacted. Like the program's
// repositories, it holds the library's connection service all along, so the
// service hears every connection.
class ScriptedConnectivity : public IApplicationController {
public:
    ScriptedConnectivity();
    ~ScriptedConnectivity() override;

    ScriptedFacade& facade() { return *m_facade; }
    DeviceConnectionManager& library() { return m_facade->library(); }
    std::shared_ptr<ConnectionOptions> options() const { return m_options; }
    std::shared_ptr<ConnectivityManager> manager() const { return m_manager; }
    // The bus made for the n-th attempt (0 first); empty when none was.
    std::shared_ptr<ScriptedMessageBus> bus(std::size_t index) const;
    // Set before an attempt; runs on the pool thread that makes the bus.
    std::function<void(ScriptedMessageBus&)> scriptBus;

    void disconnect() override;
    std::shared_ptr<obd::IObdTorvane> obd() override { return m_facade; }
    std::shared_ptr<obd::ITorvaneSettings> obdSettings() override { return m_facade->settings(); }
    std::shared_ptr<IConfiguration> configuration() override { return nullptr; }
    std::shared_ptr<ConnectivityManager> connectivityManager() override { return m_manager; }
    std::shared_ptr<obd::IEcuManager> ecuManager() override { return m_facade->ecuManager(); }
    IVehicleManager* vehicleManager() override { return nullptr; }
    std::shared_ptr<IGuiSettings> guiSettings() override { return nullptr; }
    std::shared_ptr<IConnectionOptions> connectionOptions() override;
    std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() override { return nullptr; }
    std::shared_ptr<tvn::EcuRepository> ecuRepository() override { return nullptr; }
    std::shared_ptr<tvn::RoutineRepository> routineRepository() override { return nullptr; }
    std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() override { return nullptr; }
    std::shared_ptr<tvn::DongleRepository> dongleRepository() override { return nullptr; }
    std::shared_ptr<tvn::ParameterRepository> parameterRepository() override { return nullptr; }
    std::shared_ptr<UserRepository> userRepository() override { return nullptr; }

private:
    std::shared_ptr<ScriptedFacade> m_facade;
    std::shared_ptr<obd::IConnectionService> m_service;
    std::shared_ptr<obd::test::MemorySettings> m_settings;
    std::shared_ptr<ConnectionOptions> m_options;
    std::shared_ptr<ConnectivityManager> m_manager;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ScriptedMessageBus>> m_buses;
};

} // namespace torvane::test
