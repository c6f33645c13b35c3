/*
 * Stands in for the application controller as a plain store: a setter fills a member and the
 * matching getter hands it back. No lock guards these members, so the setters have to be done
 * before other threads start to read; from then on the getters only copy pointers that no longer
 * change. Apart from the configuration, a part that was not set comes back as null, so a test sets
 * the parts its views use. Disconnecting ends no connection here: it only raises a counter that
 * the test reads afterwards.
 */
#pragma once

#include <atomic>
#include <memory>

#include "services/iapplicationcontroller.h"

namespace torvane::test {

// The application controller of GUI tests: hands out whatever the test set
// (nothing by default, except a real configuration, which the controller never
// lacks) and counts the disconnect calls. Set everything before the views are
// made; the getters may then be called from any thread.
class FakeApplicationController : public IApplicationController {
public:
    // Defined in the source file because make_shared needs the full Configuration type, which that
    // file includes.
    FakeApplicationController();
    ~FakeApplicationController() override;

    // The setters take the pointer by value and move it in, so a caller can keep its own copy to
    // drive the fake, or move its copy in and leave the controller as owner. A second call
    // replaces the first object for later getter calls only; views that already hold the old
    // pointer keep it.
    void setObd(std::shared_ptr<obd::IObdTorvane> value) { m_obd = std::move(value); }
    void setObdSettings(std::shared_ptr<obd::ITorvaneSettings> value) { m_obdSettings = std::move(value); }
    // Replaces the configuration made by the constructor, for tests that need to see or steer its
    // values.
    void setConfiguration(std::shared_ptr<IConfiguration> value) { m_configuration = std::move(value); }
    void setConnectivityManager(std::shared_ptr<ConnectivityManager> value)
    {
        m_connectivityManager = std::move(value);
    }
    void setEcuManager(std::shared_ptr<obd::IEcuManager> value) { m_ecuManager = std::move(value); }
    // Unlike the other parts this is a bare pointer: the controller does not own it, and the test
    // must keep the object alive for as long as anyone may use it through the controller.
    void setVehicleManager(IVehicleManager* value) { m_vehicleManager = value; }
    void setGuiSettings(std::shared_ptr<IGuiSettings> value) { m_guiSettings = std::move(value); }
    void setConnectionOptions(std::shared_ptr<IConnectionOptions> value) { m_connectionOptions = std::move(value); }
    void setDiagnosticsRepository(std::shared_ptr<tvn::DiagnosticsRepository> value)
    {
        m_diagnosticsRepository = std::move(value);
    }
    void setEcuRepository(std::shared_ptr<tvn::EcuRepository> value) { m_ecuRepository = std::move(value); }
    void setRoutineRepository(std::shared_ptr<tvn::RoutineRepository> value) { m_routineRepository = std::move(value); }
    void setTroubleCodeRepository(std::shared_ptr<tvn::TroubleCodeRepository> value)
    {
        m_troubleCodeRepository = std::move(value);
    }
    void setDongleRepository(std::shared_ptr<tvn::DongleRepository> value) { m_dongleRepository = std::move(value); }
    void setParameterRepository(std::shared_ptr<tvn::ParameterRepository> value)
    {
        m_parameterRepository = std::move(value);
    }
    void setUserRepository(std::shared_ptr<UserRepository> value) { m_userRepository = std::move(value); }

    // Counts calls since construction and is never reset, so a test that checks one step compares
    // the values before and after it.
    int disconnectCalls() const { return m_disconnectCalls; }

    // IApplicationController
    void disconnect() override { ++m_disconnectCalls; }
    // The getters return a copy of the shared pointer, so the caller keeps the object alive even
    // if the controller goes first.
    std::shared_ptr<obd::IObdTorvane> obd() override { return m_obd; }
    std::shared_ptr<obd::ITorvaneSettings> obdSettings() override { return m_obdSettings; }
    std::shared_ptr<IConfiguration> configuration() override { return m_configuration; }
    std::shared_ptr<ConnectivityManager> connectivityManager() override { return m_connectivityManager; }
    std::shared_ptr<obd::IEcuManager> ecuManager() override { return m_ecuManager; }
    IVehicleManager* vehicleManager() override { return m_vehicleManager; }
    std::shared_ptr<IGuiSettings> guiSettings() override { return m_guiSettings; }
    std::shared_ptr<IConnectionOptions> connectionOptions() override { return m_connectionOptions; }
    std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() override { return m_diagnosticsRepository; }
    std::shared_ptr<tvn::EcuRepository> ecuRepository() override { return m_ecuRepository; }
    std::shared_ptr<tvn::RoutineRepository> routineRepository() override { return m_routineRepository; }
    std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() override { return m_troubleCodeRepository; }
    std::shared_ptr<tvn::DongleRepository> dongleRepository() override { return m_dongleRepository; }
    std::shared_ptr<tvn::ParameterRepository> parameterRepository() override { return m_parameterRepository; }
    std::shared_ptr<UserRepository> userRepository() override { return m_userRepository; }

private:
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::shared_ptr<obd::ITorvaneSettings> m_obdSettings;
    std::shared_ptr<IConfiguration> m_configuration;
    std::shared_ptr<ConnectivityManager> m_connectivityManager;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    // Needs its explicit null, since a bare pointer has no empty default as the shared pointers
    // have.
    IVehicleManager* m_vehicleManager = nullptr;
    std::shared_ptr<IGuiSettings> m_guiSettings;
    std::shared_ptr<IConnectionOptions> m_connectionOptions;
    std::shared_ptr<tvn::DiagnosticsRepository> m_diagnosticsRepository;
    std::shared_ptr<tvn::EcuRepository> m_ecuRepository;
    std::shared_ptr<tvn::RoutineRepository> m_routineRepository;
    std::shared_ptr<tvn::TroubleCodeRepository> m_troubleCodeRepository;
    std::shared_ptr<tvn::DongleRepository> m_dongleRepository;
    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<UserRepository> m_userRepository;
    // Atomic because disconnect may be called on another thread than the one that reads the count.
    std::atomic<int> m_disconnectCalls{0};
};

} // namespace torvane::test
