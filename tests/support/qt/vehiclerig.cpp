/*
 * Assembles a vehicle manager, an ECU repository and a controller around one shared library
 * facade, then drives them with a simulated car. Connecting attaches a simulator to a data bridge
 * and opens the library's connection over it; the manager's events come back through onEvent and
 * collect in m_events, which connect() watches. The destructor undoes this in order: connection,
 * pool work, listener, manager, simulator.
 */
#include "vehiclerig.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/torvanesettings.h"
#include "services/vehicles/vehiclemanager.h"
#include "services/vehicles/vehiclesettings.h"
#include "simulator.h"
#include "tvn/ecurepository.h"
#include "waituntil.h"

namespace torvane::test {

VehicleRig::VehicleRig(const std::vector<std::shared_ptr<VehicleDescriptor>>& profiles)
    : m_librarySettings(std::make_shared<obd::test::MemorySettings>())
    , m_facade(obd::ObdTorvaneBuilder::create(m_librarySettings))
{
    // The profiles get a memory store separate from the library's settings, and are stored before
    // the manager is built over them.
    auto store = std::make_shared<VehicleSettings>(std::make_shared<obd::test::MemorySettings>());
    for (const auto& vehicle : profiles)
        store->storeVehicle(vehicle);
    m_manager = std::make_unique<VehicleManager>(store, m_facade);
    m_manager->addListener(this);
    m_ecuRepository = std::make_shared<tvn::EcuRepository>(m_facade);
    m_controller.setObd(m_facade);
    m_controller.setObdSettings(m_facade->settings());
    m_controller.setVehicleManager(m_manager.get());
    m_controller.setEcuRepository(m_ecuRepository);
}

VehicleRig::~VehicleRig()
{
    if (m_facade->connectionManager()->isConnected())
        m_facade->connectionManager()->closeConnection();
    // Reads still running on the pool end before what they use goes.
    QThreadPool::globalInstance()->waitForDone();
    // Handles events already queued for this thread while the manager and its listener still
    // exist.
    settle();
    m_manager->removeListener(this);
    // The controller holds a plain pointer, so it is cleared before the manager is destroyed.
    m_controller.setVehicleManager(nullptr);
    m_manager.reset();
    settle();
    // Null when the test never called connect().
    if (m_sim)
        m_sim->detach();
}

elmsim::Scenario VehicleRig::petrolCar(const std::string& vin)
{
    QFile file(QString::fromStdString(elmsim::Scenario::directory() + "/petrol_can.json"));
    if (!file.open(QIODevice::ReadOnly))
        return elmsim::Scenario::load("petrol_can");
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject vehicle = root[QStringLiteral("vehicle")].toObject();
    QJsonArray ecus = vehicle[QStringLiteral("ecus")].toArray();
    QJsonObject ecu = ecus[0].toObject();
    QJsonObject info = ecu[QStringLiteral("info")].toObject();
    if (vin.empty())
        info.remove(QStringLiteral("vin"));
    else
        info[QStringLiteral("vin")] = QString::fromStdString(vin);
    // Qt's JSON objects and arrays are values, so the changed info is only a copy. It has to be
    // put back level by level, info into ecu, ecu into ecus, and so on up to root, or the VIN
    // change would be lost.
    ecu[QStringLiteral("info")] = info;
    ecus[0] = ecu;
    vehicle[QStringLiteral("ecus")] = ecus;
    root[QStringLiteral("vehicle")] = vehicle;
    return elmsim::Scenario::fromJson(QJsonDocument(root).toJson().toStdString());
}

std::shared_ptr<VehicleDescriptor> VehicleRig::profile(const std::string& name, const std::string& plate,
                                                       const std::string& vin)
{
    return std::make_shared<VehicleDescriptor>(name, plate, vin, "", "");
}

bool VehicleRig::connect(const std::string& vin)
{
    m_sim = std::make_unique<elmsim::Simulator>(petrolCar(vin));
    m_bridge = std::make_shared<obd::DataBridge>();
    m_sim->attach(m_bridge);
    // Events from earlier connections stay in the list, so the wait is for growth: with 2 events
    // before, it ends at the third. Counting before opening also catches an event that arrives
    // during the open.
    const std::size_t before = m_events.size();
    if (!m_facade->connectionManager()->openConnection(m_bridge, obd::DLP_AUTOMATIC, false))
        return false;
    return waitUntil([&] { return m_events.size() > before; }, 10000);
}

void VehicleRig::setImperial(bool imperial)
{
    m_facade->settings()->setUnitSystem(imperial ? obd::UNIT_SYSTEM_IMPERIAL : obd::UNIT_SYSTEM_METRIC);
}

std::vector<std::string> VehicleRig::vehicleIds()
{
    std::vector<std::string> ids;
    m_manager->vehicleIds(ids);
    return ids;
}

IVehicleManager* VehicleRig::vehicles()
{
    return m_manager.get();
}

} // namespace torvane::test
