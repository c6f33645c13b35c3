/*
 * Runs the vehicle read in the background and passes finished profiles to the vehicle manager. A
 * future watcher carries the read's result back from the pool task, and its finished signal
 * publishes the result and then the end of processing. The manager calls run directly on the
 * caller's thread.
 */
#include "pages/vehicles/newvehicleviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "obd/services/itorvanesettings.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/ecurepository.h"
#include "tvn/obdhelpers.h"

namespace torvane {

NewVehicleViewModel::NewVehicleViewModel(std::shared_ptr<tvn::EcuRepository> ecuRepository,
                                         IVehicleManager* vehicleManager,
                                         std::shared_ptr<obd::ITorvaneSettings> obdSettings, QObject* parent)
    : QObject(parent)
    , m_ecuRepository(std::move(ecuRepository))
    , m_vehicleManager(vehicleManager)
    , m_obdSettings(std::move(obdSettings))
{
}

// The watcher goes with the view model; a task still running finishes on its
// own copies and its result is dropped.
NewVehicleViewModel::~NewVehicleViewModel() = default;

void NewVehicleViewModel::load()
{
    emit stateChanged(std::make_shared<Processing>(true));
    m_watcher = new QFutureWatcher<std::shared_ptr<ViewState>>(this);
    // Connected before the future is set, so that even a read that ends at once is noticed. The
    // result is ready by then, and taking it does not block.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        emit stateChanged(m_watcher->future().result());
        emit stateChanged(std::make_shared<Processing>(false));
    });
    m_watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &NewVehicleViewModel::fetchVehicleData,
                                           m_ecuRepository, m_obdSettings));
}

void NewVehicleViewModel::save(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (!m_vehicleManager || !vehicle)
        return;
    // Stored first, because the selection names the profile by its id.
    m_vehicleManager->saveVehicle(vehicle, true);
    m_vehicleManager->selectVehicle(vehicle->id());
}

bool NewVehicleViewModel::hasVehicle(const std::string& id) const
{
    // An empty id counts as not stored, without asking the manager.
    if (!m_vehicleManager || id.empty())
        return false;
    std::vector<std::string> ids;
    m_vehicleManager->vehicleIds(ids);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::shared_ptr<NewVehicleViewModel::ViewState>
NewVehicleViewModel::fetchVehicleData(const std::shared_ptr<tvn::EcuRepository>& ecuRepository,
                                      const std::shared_ptr<obd::ITorvaneSettings>& obdSettings)
{
    QString vin;
    QString modelYear;
    if (ecuRepository) {
        // A null result leaves both texts empty, and the dialog still gets its Updated state.
        if (const std::shared_ptr<std::string> read = ecuRepository->getIdentificationNumber(false)) {
            vin = QString::fromStdString(*read);
            const int year = tvn::GetVehicleModelYear(*read);
            // Year 0 stands for no known year and leaves the text empty instead of showing "0".
            if (year != 0)
                modelYear = QString::number(year);
        }
    }
    // Metric is the fallback without settings.
    const obd::UnitSystem unitSystem = obdSettings ? obdSettings->unitSystem() : obd::UNIT_SYSTEM_METRIC;
    return std::make_shared<Updated>(vin, modelYear, unitSystem);
}

} // namespace torvane
