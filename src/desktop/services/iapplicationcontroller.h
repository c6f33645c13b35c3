#pragma once

#include <memory>

// The service locator that views and view models are handed: every getter
// returns the one object the application controller built, so all screens
// share one instance of each service. Views get it as a raw pointer, the main
// window as a shared pointer. The getters only copy what stays unchanged
// while the controller lives, so any thread may call them during that time.

namespace obd {
class IObdTorvane;
class ITorvaneSettings;
class IEcuManager;
} // namespace obd

namespace tvn {
class DiagnosticsRepository;
class EcuRepository;
class RoutineRepository;
class TroubleCodeRepository;
class DongleRepository;
class ParameterRepository;
} // namespace tvn

namespace torvane {

class IConfiguration;
class ConnectivityManager;
class IVehicleManager;
class IGuiSettings;
class IConnectionOptions;
class UserRepository;

class IApplicationController {
public:
    virtual ~IApplicationController() = default;

    // Starts closing the connection on the global thread pool and returns at once.
    virtual void disconnect() = 0;
    virtual std::shared_ptr<obd::IObdTorvane> obd() = 0;
    // The OBD library's typed settings, asked from the facade on every call.
    virtual std::shared_ptr<obd::ITorvaneSettings> obdSettings() = 0;
    // Never empty while the controller lives.
    virtual std::shared_ptr<IConfiguration> configuration() = 0;
    virtual std::shared_ptr<ConnectivityManager> connectivityManager() = 0;
    // The facade's ECU manager, asked on every call; empty only without a facade.
    virtual std::shared_ptr<obd::IEcuManager> ecuManager() = 0;
    // Owned by the controller; not to be used after the controller is gone.
    virtual IVehicleManager* vehicleManager() = 0;
    virtual std::shared_ptr<IGuiSettings> guiSettings() = 0;
    virtual std::shared_ptr<IConnectionOptions> connectionOptions() = 0;
    virtual std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() = 0;
    virtual std::shared_ptr<tvn::EcuRepository> ecuRepository() = 0;
    virtual std::shared_ptr<tvn::RoutineRepository> routineRepository() = 0;
    virtual std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() = 0;
    virtual std::shared_ptr<tvn::DongleRepository> dongleRepository() = 0;
    virtual std::shared_ptr<tvn::ParameterRepository> parameterRepository() = 0;
    virtual std::shared_ptr<UserRepository> userRepository() = 0;
};

} // namespace torvane
