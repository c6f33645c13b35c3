#pragma once

#include <QFuture>
#include <QList>

#include <memory>

#include "obd/services/isettings.h"
#include "services/iapplicationcontroller.h"

namespace torvane {

class VehicleMakeFollower;

// The program's composition root: builds and owns the long-lived objects of
// the GUI (configuration, connection options, the six repositories, the user
// repository, the vehicle manager, the connectivity manager), turns on the
// adapter traffic log and starts the Bluetooth stack. Screens reach them
// through IApplicationController; every getter hands out the one object
// built here.
//
// Made, used and destroyed on the GUI thread; only the disconnection task
// runs on the global thread pool.
class ApplicationController : public IApplicationController {
public:
    ApplicationController(const std::shared_ptr<obd::IObdTorvane>& obd, const std::shared_ptr<obd::ISettings>& settings,
                          const std::shared_ptr<IGuiSettings>& guiSettings);
    // Counts the finished run, stops the Bluetooth stack when it started,
    // waits for the disconnection tasks still running, then releases the
    // connectivity manager, the vehicle manager and the rest.
    ~ApplicationController() override;
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;

    void disconnect() override;
    std::shared_ptr<obd::IObdTorvane> obd() override;
    std::shared_ptr<obd::ITorvaneSettings> obdSettings() override;
    std::shared_ptr<IConfiguration> configuration() override;
    std::shared_ptr<ConnectivityManager> connectivityManager() override;
    std::shared_ptr<obd::IEcuManager> ecuManager() override;
    IVehicleManager* vehicleManager() override;
    std::shared_ptr<IGuiSettings> guiSettings() override;
    std::shared_ptr<IConnectionOptions> connectionOptions() override;
    std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() override;
    std::shared_ptr<tvn::EcuRepository> ecuRepository() override;
    std::shared_ptr<tvn::RoutineRepository> routineRepository() override;
    std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() override;
    std::shared_ptr<tvn::DongleRepository> dongleRepository() override;
    std::shared_ptr<tvn::ParameterRepository> parameterRepository() override;
    std::shared_ptr<UserRepository> userRepository() override;

private:
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::shared_ptr<obd::ISettings> m_settings;
    std::shared_ptr<IGuiSettings> m_guiSettings;
    std::shared_ptr<IConfiguration> m_configuration;
    std::shared_ptr<ConnectivityManager> m_connectivityManager;
    std::shared_ptr<IConnectionOptions> m_connectionOptions;
    // Owned; deleted by the destructor.
    IVehicleManager* m_vehicleManager = nullptr;
    // Listens to the vehicle manager; released before it.
    std::unique_ptr<VehicleMakeFollower> m_makeFollower;
    std::shared_ptr<tvn::DiagnosticsRepository> m_diagnosticsRepository;
    std::shared_ptr<tvn::EcuRepository> m_ecuRepository;
    std::shared_ptr<tvn::RoutineRepository> m_routineRepository;
    std::shared_ptr<tvn::TroubleCodeRepository> m_troubleCodeRepository;
    std::shared_ptr<tvn::DongleRepository> m_dongleRepository;
    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<UserRepository> m_userRepository;
    bool m_bluetoothInitialized = false;
    // The disconnection tasks started and not known to be over. The
    // destructor waits for them, so that the connectivity manager (a QObject
    // of the GUI thread) is never released last on a pool thread.
    QList<QFuture<void>> m_disconnections;
};

} // namespace torvane
