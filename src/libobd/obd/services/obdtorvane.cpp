#include "obd/services/obdtorvane.h"

#include <exception>

#include "common/tracelogger.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

ObdTorvane::ObdTorvane(const std::shared_ptr<ISettings>& settings)
    : m_connectionNotifier(std::make_shared<ConnectionNotifier>())
    , m_connectionManager(std::make_shared<ConnectionManager>())
    , m_settings(std::make_shared<TorvaneSettings>(settings))
{
    // Added first, the notifier is called before every later phase listener.
    m_connectionManager->addPhaseListener(m_connectionNotifier.get());
    // The facade keeps the notifier alive longer than the ECU manager.
    m_ecuManager = std::make_shared<EcuManager>(m_connectionNotifier.get(), m_connectionManager->proxy());
}

ObdTorvane::~ObdTorvane()
{
    m_ecuManager.reset();
    m_connectionManager->removePhaseListener(m_connectionNotifier.get());
    // Closes the adapter if a connection is open, reports phase 0 to the
    // remaining listeners and cancels the dispatcher. Nothing may leave a
    // destructor.
    try {
        m_connectionManager->closeConnection();
    } catch (const std::exception& error) {
        LOG_FATAL << "Closing the connection failed: " << error.what();
    } catch (...) {
        LOG_FATAL << "Closing the connection failed";
    }
    m_connectionManager.reset();
    m_connectionNotifier.reset();
    m_settings.reset();
}

std::shared_ptr<IConnectionManager> ObdTorvane::connectionManager()
{
    return m_connectionManager;
}

std::shared_ptr<IEcuManager> ObdTorvane::ecuManager()
{
    return m_ecuManager;
}

std::shared_ptr<ITorvaneSettings> ObdTorvane::settings()
{
    return m_settings;
}

std::shared_ptr<IConnectionNotifier> ObdTorvane::connectionNotifier()
{
    return m_connectionNotifier;
}

namespace ObdTorvaneBuilder {

std::shared_ptr<IObdTorvane> create(const std::shared_ptr<ISettings>& settings)
{
    return ServiceGuard("ObdTorvane").make<ObdTorvane>(settings);
}

} // namespace ObdTorvaneBuilder

} // namespace obd
