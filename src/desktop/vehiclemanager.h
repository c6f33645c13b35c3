#pragma once

#include <QObject>

#include <memory>

#include "iconnectionservice.h"
#include "iobdtorvane.h"
#include "ivehiclemanager.h"
#include "ivehiclesettings.h"
#include "notifier.h"
#include "uicontext.h"

namespace torvane {

// Follows the adapter connection for the vehicle profiles. Profiles are not
// kept yet: it listens to the connection service (attached as the last step
// of its construction, detached as the first of its destruction) and does
// nothing with what it hears.
class VehicleManager : public QObject,
                       public IVehicleManager,
                       public vantrel::Observer<obd::IConnectionServiceObserver> {
    Q_OBJECT
public:
    VehicleManager(std::shared_ptr<IVehicleSettings> vehicleSettings, const std::shared_ptr<obd::IObdTorvane>& facade);
    ~VehicleManager() override;

private:
    // obd::IConnectionServiceObserver, called on the library's threads.
    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<IVehicleSettings> m_vehicleSettings;
    std::shared_ptr<obd::IConnectionService> m_connectionService;
    // Brings work to the GUI thread; skipped once the manager is gone.
    UiContext m_uiContext;
};

} // namespace torvane
