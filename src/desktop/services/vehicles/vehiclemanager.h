#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "common/notifier.h"
#include "obd/framework/cdatetime.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iecuservice.h"
#include "obd/services/iobdtorvane.h"
#include "services/uicontext.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/ivehiclesettings.h"

namespace torvane {

// Keeps the vehicle profiles while the program runs and knows the current
// vehicle. It follows the adapter connection: when one opens it reads the VIN
// on the Qt global thread pool and makes the first profile with that VIN
// current (VehicleChanged) or reports VehicleUnknown; when it closes, the
// current profile is stamped with the opening time, moved last and stored,
// and the current vehicle is cleared (VehicleChanged); when the event loop
// ends first, the current profile is stamped and stored as it ends. A profile made current,
// or saved while current with the apply flag, hands its fuel and engine
// values to the OBD library's settings.
//
// All state lives on the GUI thread: the connection callbacks only post to it.
// Each opened connection has a number; a VIN read is used only while the
// connection it was read for is still the open one.
class VehicleManager : public QObject,
                       public vantrel::EventProducer<VehicleManagerEvent>,
                       public vantrel::Observer<obd::IConnectionServiceObserver>,
                       public IVehicleManager {
    Q_OBJECT
public:
    VehicleManager(std::shared_ptr<IVehicleSettings> vehicleSettings, const std::shared_ptr<obd::IObdTorvane>& facade);
    ~VehicleManager() override;

    void vehicleIds(std::vector<std::string>& ids) override;
    std::shared_ptr<VehicleDescriptor> getVehicle(const std::string& id) override;
    void selectVehicle(const std::string& id) override;
    std::string currentVehicleId() override;
    void saveVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle, bool apply) override;
    void removeVehicle(const std::string& id) override;
    std::string standardDescription() override;

private:
    // obd::IConnectionServiceObserver, called on the library's threads.
    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    // On the GUI thread.
    void handleConnectionOpened();
    void handleVin(const std::string& vin);
    void handleConnectionClosed();
    // Stamps the current profile with the opening time of its connection,
    // moves it last and stores it; nothing without a current profile.
    void storeConnectedVehicle();
    void applyVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle);
    void setCurrentVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle);
    std::vector<std::shared_ptr<VehicleDescriptor>>::iterator findById(const std::string& id);

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::IEcuService> m_ecuService;
    std::shared_ptr<IVehicleSettings> m_vehicleSettings;
    std::shared_ptr<obd::ITorvaneSettings> m_torvaneSettings;
    std::string m_vin;
    std::string m_modelYear;
    std::vector<std::shared_ptr<VehicleDescriptor>> m_vehicles;
    std::string m_currentVehicleId;
    // The choices made while no profile is current: kept for the session,
    // never stored.
    std::shared_ptr<VehicleDescriptor> m_sessionVehicle;
    obd::CDateTime m_connectedAt;
    // Number of the last opened connection, and whether it is still open.
    unsigned m_connection = 0;
    bool m_connectionOpen = false;
    // Last member: destroyed first, so callbacks still queued are skipped.
    UiContext m_uiContext;
};

} // namespace torvane
