#pragma once

// The graph configuration dialog's test set-up: the page fixture (the
// program's controller talking to the simulated car on 127.0.0.1) with the
// real vehicle manager over an INI file of the test's own, so a test can read
// what Ok wrote byte for byte.

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/services/isettings.h"
#include "pagefixture.h"
#include "services/iapplicationcontroller.h"

namespace torvane {
class VehicleManager;
}

namespace torvane::test {

// A key/value store over an INI file, as the program's store is on Linux.
class IniSettings : public obd::ISettings {
public:
    explicit IniSettings(const QString& path);
    bool setInt(const std::string& key, int value) override;
    bool setString(const std::string& key, const std::string& value) override;
    bool getInt(const std::string& key, int& value) override;
    bool getString(const std::string& key, std::string& value) override;
    bool remove(const std::string& key) override;
    void sync() { m_settings.sync(); }

private:
    QSettings m_settings;
};

// The page fixture's controller in everything but the vehicle manager, which
// keeps its profiles in the INI file.
class IniVehicleController : public IApplicationController {
public:
    IniVehicleController(IApplicationController* base, IVehicleManager* vehicles)
        : m_base(base)
        , m_vehicles(vehicles)
    {
    }
    void disconnect() override { m_base->disconnect(); }
    std::shared_ptr<obd::IObdTorvane> obd() override { return m_base->obd(); }
    std::shared_ptr<obd::ITorvaneSettings> obdSettings() override { return m_base->obdSettings(); }
    std::shared_ptr<IConfiguration> configuration() override { return m_base->configuration(); }
    std::shared_ptr<ConnectivityManager> connectivityManager() override { return m_base->connectivityManager(); }
    std::shared_ptr<obd::IEcuManager> ecuManager() override { return m_base->ecuManager(); }
    IVehicleManager* vehicleManager() override { return m_vehicles; }
    std::shared_ptr<IGuiSettings> guiSettings() override { return m_base->guiSettings(); }
    std::shared_ptr<IConnectionOptions> connectionOptions() override { return m_base->connectionOptions(); }
    std::shared_ptr<tvn::DiagnosticsRepository> diagnosticsRepository() override
    {
        return m_base->diagnosticsRepository();
    }
    std::shared_ptr<tvn::EcuRepository> ecuRepository() override { return m_base->ecuRepository(); }
    std::shared_ptr<tvn::RoutineRepository> routineRepository() override { return m_base->routineRepository(); }
    std::shared_ptr<tvn::TroubleCodeRepository> troubleCodeRepository() override
    {
        return m_base->troubleCodeRepository();
    }
    std::shared_ptr<tvn::DongleRepository> dongleRepository() override { return m_base->dongleRepository(); }
    std::shared_ptr<tvn::ParameterRepository> parameterRepository() override { return m_base->parameterRepository(); }
    std::shared_ptr<UserRepository> userRepository() override { return m_base->userRepository(); }

private:
    IApplicationController* m_base;
    IVehicleManager* m_vehicles;
};

class GraphConfigFixture : public PageFixture {
protected:
    GraphConfigFixture();
    ~GraphConfigFixture() override;

    // The profile "TST-1" of the simulated car (its VIN), stored with this
    // graph choice before the manager reads the file; it becomes current when
    // the car connects, or at once with select.
    void storeProfile(const std::map<unsigned, std::vector<int>>& graph, bool select);
    // Connects to the simulated car (the scenario already started) and waits
    // until the manager has made the profile current.
    void connectCar();

    IVehicleManager* vehicles();
    IApplicationController* iniController() { return m_iniController.get(); }
    // The INI file as it is on disk.
    std::string fileBytes();
    QString iniPath() const;
    // The INI file read afresh: the value under the key, as text.
    QString storedValue(const QString& key);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<IniSettings> m_settings;
    std::unique_ptr<VehicleManager> m_manager;
    std::unique_ptr<IniVehicleController> m_iniController;
};

} // namespace torvane::test
