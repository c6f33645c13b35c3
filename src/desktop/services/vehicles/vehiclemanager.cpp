#include "services/vehicles/vehiclemanager.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

#include "common/tracelogger.h"
#include "services/constants.h"
#include "tvn/obdhelpers.h"
#include "tvn/obdservices.h"

namespace torvane {
namespace {

vantrel::NullDebugStream& managerDebug()
{
    static vantrel::NullDebugStream stream;
    return stream;
}

// Runs a handler of the GUI thread; nothing it throws leaves the event loop.
template <typename Function>
void guarded(const char* what, Function&& function)
{
    try {
        function();
    } catch (const std::exception& e) {
        LOG_ERROR << what << " failed: " << e.what();
    } catch (...) {
        LOG_ERROR << what << " failed";
    }
}

} // namespace

VehicleManager::VehicleManager(std::shared_ptr<IVehicleSettings> vehicleSettings,
                               const std::shared_ptr<obd::IObdTorvane>& facade)
    : m_connectionService(tvn::GetConnectionService(facade))
    , m_ecuService(tvn::CreateEcuService(facade, m_connectionService))
    , m_vehicleSettings(std::move(vehicleSettings))
    , m_torvaneSettings(facade ? facade->settings() : nullptr)
    , m_vehicles(m_vehicleSettings ? m_vehicleSettings->vehicles() : std::vector<std::shared_ptr<VehicleDescriptor>>())
    , m_sessionVehicle(std::make_shared<VehicleDescriptor>("", "", "", "", ""))
    , m_connectedAt(0, 0, 0, 0, 0, 0)
{
    // The close of a connection is handled on a later turn of the event
    // loop: a loop that ends first (the window closed while connected, a
    // quit signal, the session ending) never gets there, so the connected
    // profile is stored as the loop ends.
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_connectionOpen)
                guarded("Storing the connected vehicle", [this] { storeConnectedVehicle(); });
        });
    }
    // Last, so that no callback arrives before the manager is complete.
    attachTo(m_connectionService.get());
}

VehicleManager::~VehicleManager()
{
    // No new callback once this returns; those already queued are skipped
    // when the context goes (it is the last member, destroyed first). A VIN
    // read still running is dropped with its watcher, a child of this object.
    detachFrom(m_connectionService.get());
}

void VehicleManager::vehicleIds(std::vector<std::string>& ids)
{
    for (const std::shared_ptr<VehicleDescriptor>& vehicle : m_vehicles) {
        std::string id = vehicle->id();
        if (!id.empty())
            ids.push_back(std::move(id));
    }
}

std::shared_ptr<VehicleDescriptor> VehicleManager::getVehicle(const std::string& id)
{
    if (id == kNewVehicle && m_connectionService && m_connectionService->isConnected())
        return std::make_shared<VehicleDescriptor>("", "", m_vin, m_modelYear, "");
    // Also where an older version stored a nameless profile: that one stays
    // out of sight.
    if (id.empty())
        return m_sessionVehicle;
    const auto found = findById(id);
    if (found != m_vehicles.end())
        return *found;
    return std::make_shared<VehicleDescriptor>("", "", "", "", "");
}

void VehicleManager::selectVehicle(const std::string& id)
{
    if (id.empty())
        return;
    const auto found = findById(id);
    if (found != m_vehicles.end()) {
        const std::shared_ptr<VehicleDescriptor> vehicle = *found;
        setCurrentVehicle(vehicle);
    }
}

std::string VehicleManager::currentVehicleId()
{
    return m_currentVehicleId;
}

void VehicleManager::saveVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle, bool apply)
{
    if (!vehicle)
        return;
    // A nameless profile would never show in a list nor could it be removed.
    if (vehicle->id().empty()) {
        m_sessionVehicle = vehicle;
        return;
    }
    const auto found = findById(vehicle->id());
    if (found != m_vehicles.end()) {
        managerDebug() << "found existing vehicle";
        m_vehicles.erase(found);
    }
    m_vehicles.push_back(vehicle);
    if (m_vehicleSettings)
        m_vehicleSettings->storeVehicle(vehicle);
    if (apply && vehicle->id() == m_currentVehicleId)
        applyVehicle(vehicle);
}

void VehicleManager::removeVehicle(const std::string& id)
{
    if (id == m_currentVehicleId) {
        m_currentVehicleId.clear();
        notify(VehicleChanged);
    }
    const auto found = findById(id);
    if (found == m_vehicles.end())
        return;
    const std::shared_ptr<VehicleDescriptor> vehicle = *found;
    if (m_vehicleSettings)
        m_vehicleSettings->removeVehicle(vehicle);
    m_vehicles.erase(std::find(m_vehicles.begin(), m_vehicles.end(), vehicle));
}

std::string VehicleManager::standardDescription()
{
    return m_ecuService ? m_ecuService->standardDescription() : std::string();
}

void VehicleManager::onConnectionOpened()
{
    m_uiContext.post([this] { guarded("Connection opened", [this] { handleConnectionOpened(); }); });
}

void VehicleManager::onEcuChanged()
{
}

void VehicleManager::onConnectionClosed()
{
    m_uiContext.post([this] { guarded("Connection closed", [this] { handleConnectionClosed(); }); });
}

void VehicleManager::handleConnectionOpened()
{
    m_currentVehicleId.clear();
    m_connectedAt = obd::CDateTime::currentDateTime();
    const unsigned connection = ++m_connection;
    m_connectionOpen = true;

    if (!m_ecuService || !m_ecuService->isVinSupported()) {
        notify(VehicleUnknown);
        return;
    }

    auto* watcher = new QFutureWatcher<std::string>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, connection] {
        watcher->deleteLater();
        // A VIN of a connection that has closed since belongs to a vehicle
        // that is gone: it neither makes a profile current nor offers a new one.
        if (!m_connectionOpen || connection != m_connection)
            return;
        const std::string vin = watcher->future().result();
        guarded("Vehicle identification", [&] { handleVin(vin); });
    });
    std::shared_ptr<obd::IEcuService> service = m_ecuService;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [service]() -> std::string {
        try {
            return service->fetchVin();
        } catch (const std::exception& e) {
            LOG_ERROR << "Failed to read the VIN: " << e.what();
        } catch (...) {
            LOG_ERROR << "Failed to read the VIN";
        }
        return {};
    }));
}

void VehicleManager::handleVin(const std::string& vin)
{
    m_vin = vin;
    const int year = tvn::GetVehicleModelYear(m_vin);
    m_modelYear = year != 0 ? std::to_string(year) : std::string();

    if (m_vin.empty()) {
        notify(VehicleUnknown);
        return;
    }
    const auto found = std::find_if(m_vehicles.begin(), m_vehicles.end(),
                                    [&](const std::shared_ptr<VehicleDescriptor>& v) { return v->vin() == m_vin; });
    if (found != m_vehicles.end()) {
        const std::shared_ptr<VehicleDescriptor> vehicle = *found;
        setCurrentVehicle(vehicle);
    } else {
        notify(VehicleUnknown);
    }
}

void VehicleManager::handleConnectionClosed()
{
    m_connectionOpen = false;
    m_modelYear.clear();
    m_vin.clear();
    storeConnectedVehicle();
    m_currentVehicleId.clear();
    notify(VehicleChanged);
}

void VehicleManager::storeConnectedVehicle()
{
    const auto found = m_currentVehicleId.empty() ? m_vehicles.end() : findById(m_currentVehicleId);
    if (found == m_vehicles.end())
        return;
    const std::shared_ptr<VehicleDescriptor> vehicle = *found;
    vehicle->setLastConnected(m_connectedAt);
    m_vehicles.erase(found);
    m_vehicles.push_back(vehicle);
    if (m_vehicleSettings)
        m_vehicleSettings->storeVehicle(vehicle);
}

void VehicleManager::applyVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (!m_torvaneSettings)
        return;
    const int fuelType = vehicle->fuelType();
    if (fuelType != VehicleDescriptor::kFuelDetect) {
        m_torvaneSettings->setFuelTypeOverride(true);
        if (fuelType == VehicleDescriptor::kFuelDiesel)
            m_torvaneSettings->setIgnitionType(obd::IGNITION_COMPRESSION);
        else if (fuelType == VehicleDescriptor::kFuelGasoline)
            m_torvaneSettings->setIgnitionType(obd::IGNITION_SPARK);
    } else {
        // Detect automatically: the library goes back to the vehicle's own
        // fuel type instead of keeping an earlier profile's.
        m_torvaneSettings->setFuelTypeOverride(false);
    }
    m_torvaneSettings->setFuelCorrectionFactor(vehicle->fuelCorrectionFactor());
    m_torvaneSettings->setVolumetricEfficiency(vehicle->volumetricEfficiency());
    m_torvaneSettings->setEngineDisplacement(vehicle->engineDisplacement());
    m_torvaneSettings->setVehicleWeight(vehicle->curbWeight());
}

void VehicleManager::setCurrentVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    m_currentVehicleId = vehicle->id();
    applyVehicle(vehicle);
    notify(VehicleChanged);
}

std::vector<std::shared_ptr<VehicleDescriptor>>::iterator VehicleManager::findById(const std::string& id)
{
    return std::find_if(m_vehicles.begin(), m_vehicles.end(),
                        [&](const std::shared_ptr<VehicleDescriptor>& v) { return v->id() == id; });
}

} // namespace torvane
