#pragma once

#include <memory>

#include "iapplicationcontroller.h"

namespace obd {
class ISettings;
}

namespace torvane::test {

// The application controller of page tests, built from the program's real
// parts as the application controller builds them: the OBD library's
// facade, the connection options, the connectivity manager with the real
// buses (TCP to the simulator), the six bridge repositories with the adapter
// traffic log on, the configuration and the GUI settings, all over one
// settings store in memory. No vehicle manager and no user repository.
class PageTestController : public IApplicationController {
public:
    PageTestController();
    ~PageTestController() override;
    PageTestController(const PageTestController&) = delete;
    PageTestController& operator=(const PageTestController&) = delete;

    // The store behind the options, the library's settings and the GUI settings.
    std::shared_ptr<obd::ISettings> settings() const { return m_settings; }

    void disconnect() override;
    std::shared_ptr<obd::IObdTorvane> obd() override { return m_obd; }
    std::shared_ptr<obd::ITorvaneSettings> obdSettings() override;
    std::shared_ptr<IConfiguration> configuration() override { return m_configuration; }
    std::shared_ptr<ConnectivityManager> connectivityManager() override { return m_connectivityManager; }
    std::shared_ptr<obd::IEcuManager> ecuManager() override;
    IVehicleManager* vehicleManager() override { return nullptr; }
    std::shared_ptr<IGuiSettings> guiSettings() override { return m_guiSettings; }
    std::shared_ptr<IConnectionOptions> connectionOptions() override { return m_connectionOptions; }
    std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() override { return m_diagnosticsRepository; }
    std::shared_ptr<tvn::EcuRepository> ecuRepository() override { return m_ecuRepository; }
    std::shared_ptr<tvn::RoutineRepository> routineRepository() override { return m_routineRepository; }
    std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() override { return m_troubleCodeRepository; }
    std::shared_ptr<tvn::DongleRepository> dongleRepository() override { return m_dongleRepository; }
    std::shared_ptr<tvn::ParameterRepository> parameterRepository() override { return m_parameterRepository; }
    std::shared_ptr<UserRepository> userRepository() override { return nullptr; }

private:
    std::shared_ptr<obd::ISettings> m_settings;
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::shared_ptr<IConnectionOptions> m_connectionOptions;
    std::shared_ptr<ConnectivityManager> m_connectivityManager;
    std::shared_ptr<IConfiguration> m_configuration;
    std::shared_ptr<IGuiSettings> m_guiSettings;
    std::shared_ptr<tvn::DiagnosticsRepository> m_diagnosticsRepository;
    std::shared_ptr<tvn::EcuRepository> m_ecuRepository;
    std::shared_ptr<tvn::RoutineRepository> m_routineRepository;
    std::shared_ptr<tvn::TroubleCodeRepository> m_troubleCodeRepository;
    std::shared_ptr<tvn::DongleRepository> m_dongleRepository;
    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
};

} // namespace torvane::test
