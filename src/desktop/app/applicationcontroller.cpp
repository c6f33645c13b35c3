/*
 * Builds the services the GUI works with in dependency order, starts Bluetooth, and takes
 * everything down again in reverse. The constructor passes one connection service to the
 * repositories and managers, so it must not be null. In between, the getters hand out the objects,
 * and disconnect() sends the disconnection to the global thread pool. Each such task is recorded
 * as a future, and the destructor waits on those futures before it lets go of the connectivity
 * manager the tasks use.
 */
#include "app/applicationcontroller.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include "app/vehiclemakefollower.h"
#include "common/tracelogger.h"
#include "obd/services/iobdtorvane.h"
#include "platform/bluetoothstack.h"
#include "services/account/userrepository.h"
#include "services/connectivitymanager.h"
#include "services/settings/configuration.h"
#include "services/settings/iguisettings.h"
#include "services/vehicles/vehiclemanager.h"
#include "services/vehicles/vehiclesettings.h"
#include "transport/connectionoptions.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/donglerepository.h"
#include "tvn/ecurepository.h"
#include "tvn/parameterrepository.h"
#include "tvn/routinerepository.h"
#include "tvn/troublecoderepository.h"

namespace torvane {

ApplicationController::ApplicationController(const std::shared_ptr<obd::IObdTorvane>& obd,
                                             const std::shared_ptr<obd::ISettings>& settings,
                                             const std::shared_ptr<IGuiSettings>& guiSettings)
    : m_obd(obd)
    , m_settings(settings)
    , m_guiSettings(guiSettings)
{
    m_configuration = std::make_shared<Configuration>();
    // Built before the connectivity manager, which takes these options below.
    m_connectionOptions = std::make_shared<ConnectionOptions>(m_settings);
    // Each repository attaches to the connection service as it is made; the
    // service calls its observers in that order.
    m_diagnosticsRepository = std::make_shared<tvn::DiagnosticsRepository>(m_obd);
    m_ecuRepository = std::make_shared<tvn::EcuRepository>(m_obd);
    m_routineRepository = std::make_shared<tvn::RoutineRepository>(m_obd);
    m_troubleCodeRepository = std::make_shared<tvn::TroubleCodeRepository>(m_obd);
    m_dongleRepository = std::make_shared<tvn::DongleRepository>(m_obd);
    m_parameterRepository = std::make_shared<tvn::ParameterRepository>(m_obd);
    // Made without the connection service, unlike the six repositories above.
    m_userRepository = std::make_shared<UserRepository>();
    m_bluetoothInitialized = false;
    // The controller keeps no reference of its own to the vehicle settings; the local pointer is
    // moved into the manager.
    auto vehicleSettings = std::make_shared<VehicleSettings>(m_settings);
    m_vehicleManager = new VehicleManager(std::move(vehicleSettings), m_obd);
    // Takes both the vehicle manager and the trouble code repository, so it can only be built
    // after them.
    m_makeFollower = std::make_unique<VehicleMakeFollower>(m_vehicleManager, m_troubleCodeRepository);
    m_connectivityManager = std::make_shared<ConnectivityManager>(m_connectionOptions, m_obd->connectionManager());
    // The adapter traffic is logged for the whole run.
    m_dongleRepository->enableDataLog();
    // The result is remembered so that the destructor pairs its shutdown with a successful start
    // only.
    m_bluetoothInitialized = BluetoothStack::instance()->initialize();
    if (!m_bluetoothInitialized)
        LOG_FATAL << "Bluetooth stack init failed";
}

// Members go in the exact reverse of the order in which the constructor set them. A reset gives up
// only this object's reference: a caller that kept a shared pointer from a getter still keeps that
// object alive, whereas a kept vehicleManager() pointer dangles from here on.
ApplicationController::~ApplicationController()
{
    // Reached only on an orderly end, so a run cut short by a crash is not counted.
    m_guiSettings->incrementRuntimes();
    if (m_bluetoothInitialized)
        BluetoothStack::instance()->shutdown();
    // Must stay ahead of the connectivity manager's reset: after this loop no task holds a
    // reference to it.
    for (QFuture<void>& task : m_disconnections)
        task.waitForFinished();
    m_disconnections.clear();
    m_connectivityManager.reset();
    m_makeFollower.reset();
    delete m_vehicleManager;
    m_vehicleManager = nullptr;
    m_userRepository.reset();
    m_parameterRepository.reset();
    m_dongleRepository.reset();
    m_troubleCodeRepository.reset();
    m_routineRepository.reset();
    m_ecuRepository.reset();
    m_diagnosticsRepository.reset();
    m_connectionOptions.reset();
    m_configuration.reset();
    m_guiSettings.reset();
    m_settings.reset();
    m_obd.reset();
}

void ApplicationController::disconnect()
{
    // Futures that are over are dropped first, so repeated calls do not make the list grow without
    // end; the running ones stay for the destructor.
    m_disconnections.erase(std::remove_if(m_disconnections.begin(), m_disconnections.end(),
                                          [](const QFuture<void>& task) { return task.isFinished(); }),
                           m_disconnections.end());
    // The task gives its reference back before it reports itself finished:
    // once a task is over, it holds the manager no more.
    auto manager = std::make_shared<std::shared_ptr<ConnectivityManager>>(m_connectivityManager);
    // The lambda holds only the outer pointer. With the manager captured directly, its reference
    // would last until the stored function is destroyed, which can be after the future reports
    // itself finished.
    m_disconnections.append(QtConcurrent::run(QThreadPool::globalInstance(), [manager] {
        // The move empties the shared holder, so the task's only reference is this local one,
        // which ends with the lambda body.
        std::shared_ptr<ConnectivityManager> own = std::move(*manager);
        // Empty when there was no connectivity manager at the time of the call; the task then does
        // nothing.
        if (own)
            own->disconnect();
    }));
}

std::shared_ptr<obd::IObdTorvane> ApplicationController::obd()
{
    return m_obd;
}

std::shared_ptr<obd::ITorvaneSettings> ApplicationController::obdSettings()
{
    // Asked of the service on each call, not kept here; null without a service.
    return m_obd ? m_obd->settings() : nullptr;
}

std::shared_ptr<IConfiguration> ApplicationController::configuration()
{
    return m_configuration;
}

std::shared_ptr<ConnectivityManager> ApplicationController::connectivityManager()
{
    // Whoever drops the last copy destroys the manager, so copies should be given up on the GUI
    // thread.
    return m_connectivityManager;
}

std::shared_ptr<obd::IEcuManager> ApplicationController::ecuManager()
{
    return m_obd ? m_obd->ecuManager() : nullptr;
}

IVehicleManager* ApplicationController::vehicleManager()
{
    // Ownership stays here: callers must neither delete the pointer nor keep it longer than the
    // controller.
    return m_vehicleManager;
}

std::shared_ptr<IGuiSettings> ApplicationController::guiSettings()
{
    return m_guiSettings;
}

std::shared_ptr<IConnectionOptions> ApplicationController::connectionOptions()
{
    return m_connectionOptions;
}

std::shared_ptr<tvn::DiagnosticsRepository> ApplicationController::diagnosticsRepository()
{
    return m_diagnosticsRepository;
}

std::shared_ptr<tvn::EcuRepository> ApplicationController::ecuRepository()
{
    return m_ecuRepository;
}

std::shared_ptr<tvn::RoutineRepository> ApplicationController::routineRepository()
{
    return m_routineRepository;
}

std::shared_ptr<tvn::TroubleCodeRepository> ApplicationController::troubleCodeRepository()
{
    return m_troubleCodeRepository;
}

std::shared_ptr<tvn::DongleRepository> ApplicationController::dongleRepository()
{
    return m_dongleRepository;
}

std::shared_ptr<tvn::ParameterRepository> ApplicationController::parameterRepository()
{
    return m_parameterRepository;
}

std::shared_ptr<UserRepository> ApplicationController::userRepository()
{
    return m_userRepository;
}

} // namespace torvane
