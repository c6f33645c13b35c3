#pragma once

// Reads what the connected vehicle tells about itself (VIN, model year) and the
// user's unit system for the new vehicle dialog, and stores the profile the
// user made. The read runs on the global thread pool; every state goes out on
// the GUI thread.

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <memory>

#include "obd/framework/unitsystem.h"

namespace obd {
class ITorvaneSettings;
}

namespace tvn {
class EcuRepository;
}

namespace torvane {

class IVehicleManager;
class VehicleDescriptor;

class NewVehicleViewModel : public QObject {
    Q_OBJECT
public:
    // A published state; never changed once published.
    struct ViewState {
        virtual ~ViewState() = default;
    };
    // Loading started (true) or ended (false).
    struct Processing : ViewState {
        explicit Processing(bool busy_)
            : busy(busy_)
        {
        }
        const bool busy;
    };
    // The connected vehicle's values; the VIN and the year may be empty.
    struct Updated : ViewState {
        Updated(QString vin_, QString modelYear_, obd::UnitSystem unitSystem_)
            : vin(std::move(vin_))
            , modelYear(std::move(modelYear_))
            , unitSystem(unitSystem_)
        {
        }
        const QString vin;
        const QString modelYear;
        const obd::UnitSystem unitSystem;
    };

    NewVehicleViewModel(std::shared_ptr<tvn::EcuRepository> ecuRepository, IVehicleManager* vehicleManager,
                        std::shared_ptr<obd::ITorvaneSettings> obdSettings, QObject* parent);
    ~NewVehicleViewModel() override;

    // Starts the read: Processing(true), then Updated, then Processing(false).
    void load();
    // Stores the profile (replacing one with the same plate) and makes it current.
    void save(const std::shared_ptr<VehicleDescriptor>& vehicle);
    // A stored profile has this id (licence plate): saving would replace it.
    bool hasVehicle(const std::string& id) const;

    // The pool task's body. It gets its own copies of both pointers, so it
    // never touches the view model, which may be gone before it ends.
    static std::shared_ptr<ViewState> fetchVehicleData(const std::shared_ptr<tvn::EcuRepository>& ecuRepository,
                                                       const std::shared_ptr<obd::ITorvaneSettings>& obdSettings);

signals:
    void stateChanged(std::shared_ptr<torvane::NewVehicleViewModel::ViewState> state);

private:
    std::shared_ptr<tvn::EcuRepository> m_ecuRepository;
    IVehicleManager* m_vehicleManager;
    std::shared_ptr<obd::ITorvaneSettings> m_obdSettings;
    QFutureWatcher<std::shared_ptr<ViewState>>* m_watcher = nullptr;
};

} // namespace torvane
