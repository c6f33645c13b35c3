#include "pagetestcontroller.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "configuration.h"
#include "core/connectionoptions.h"
#include "core/connectivitymanager.h"
#include "diagnosticsrepository.h"
#include "donglerepository.h"
#include "ecurepository.h"
#include "guisettings.h"
#include "iconnectionmanager.h"
#include "iobdtorvane.h"
#include "memorysettings.h"
#include "parameterrepository.h"
#include "routinerepository.h"
#include "troublecoderepository.h"

namespace torvane::test {

PageTestController::PageTestController()
    : m_settings(std::make_shared<obd::test::MemorySettings>())
    , m_obd(obd::ObdTorvaneBuilder::create(m_settings))
    , m_connectionOptions(std::make_shared<ConnectionOptions>(m_settings))
    , m_connectivityManager(std::make_shared<ConnectivityManager>(m_connectionOptions, m_obd->connectionManager()))
    , m_configuration(std::make_shared<Configuration>())
    , m_guiSettings(std::make_shared<GuiSettings>(m_settings))
    , m_diagnosticsRepository(std::make_shared<tvn::DiagnosticsRepository>(m_obd))
    , m_ecuRepository(std::make_shared<tvn::EcuRepository>(m_obd))
    , m_routineRepository(std::make_shared<tvn::RoutineRepository>(m_obd))
    , m_troubleCodeRepository(std::make_shared<tvn::TroubleCodeRepository>(m_obd))
    , m_dongleRepository(std::make_shared<tvn::DongleRepository>(m_obd))
    , m_parameterRepository(std::make_shared<tvn::ParameterRepository>(m_obd))
{
    m_dongleRepository->enableDataLog();
}

PageTestController::~PageTestController()
{
    // What reads through the library goes before the library.
    m_parameterRepository.reset();
    m_dongleRepository.reset();
    m_troubleCodeRepository.reset();
    m_routineRepository.reset();
    m_ecuRepository.reset();
    m_diagnosticsRepository.reset();
    m_connectivityManager.reset();
    m_connectionOptions.reset();
    m_obd.reset();
}

void PageTestController::disconnect()
{
    std::shared_ptr<ConnectivityManager> manager = m_connectivityManager;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &disconnectTask, manager);
}

std::shared_ptr<obd::ITorvaneSettings> PageTestController::obdSettings()
{
    return m_obd->settings();
}

std::shared_ptr<obd::IEcuManager> PageTestController::ecuManager()
{
    return m_obd->ecuManager();
}

} // namespace torvane::test
