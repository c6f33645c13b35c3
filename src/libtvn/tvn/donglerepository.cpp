/*
 * Gives access to the adapter through three services: identity texts come from the connected
 * device, the voltage from the sensor service, and raw commands and logging from the
 * troubleshooting service. Log entries arrive as observer calls and are appended under
 * `m_logLock`, the same lock that readers take to copy them. The voltage is the one value cached
 * here, in an item with its own mutex. A missing service gives empty answers.
 */
#include "tvn/donglerepository.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "obd/framework/parameteridentifier.h"
#include "obd/link/idevice.h"

namespace tvn {

using ConnectionObserver = vantrel::Observer<obd::IConnectionServiceObserver>;
using TroubleshootingObserver = vantrel::Observer<obd::ITroubleshootingServiceObserver>;

DongleRepository::Services DongleRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    Services services;
    // The connection service is made first because the other two are built on it.
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.troubleshooting = obd::TroubleshootingServiceBuilder::create(facade, services.connection);
    services.sensor = obd::SensorServiceBuilder::create(facade, services.connection);
    return services;
}

DongleRepository::DongleRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : DongleRepository(build(facade))
{
}

DongleRepository::DongleRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                                   std::shared_ptr<obd::ITroubleshootingService> troubleshootingService,
                                   std::shared_ptr<obd::ISensorService> sensorService)
    : DongleRepository(
          Services{std::move(connectionService), std::move(troubleshootingService), std::move(sensorService)})
{
}

DongleRepository::DongleRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_troubleshootingService(std::move(services.troubleshooting))
    , m_sensorService(std::move(services.sensor))
{
    // Both observer bases have an `attachTo`, so the call must name the one it means. The log and
    // the voltage item already exist here, ready for the first event.
    if (m_troubleshootingService)
        TroubleshootingObserver::attachTo(m_troubleshootingService.get());
    if (m_connectionService)
        ConnectionObserver::attachTo(m_connectionService.get());
}

DongleRepository::~DongleRepository()
{
    if (m_connectionService)
        ConnectionObserver::detachFrom(m_connectionService.get());
    if (m_troubleshootingService)
        TroubleshootingObserver::detachFrom(m_troubleshootingService.get());
}

std::shared_ptr<std::string> DongleRepository::deviceText(DeviceText text)
{
    // The device is fetched once and held in a local, so the null check and the call below concern
    // the same object.
    auto device = m_connectionService ? m_connectionService->device() : nullptr;
    if (!device)
        return nullptr;
    std::string value = (device.get()->*text)();
    return value.empty() ? nullptr : std::make_shared<std::string>(std::move(value));
}

std::shared_ptr<std::string> DongleRepository::getHardwareName()
{
    return deviceText(&obd::IDevice::device);
}

std::shared_ptr<std::string> DongleRepository::getHardwareDescription()
{
    return deviceText(&obd::IDevice::description);
}

std::shared_ptr<std::string> DongleRepository::getHardwareIdentification()
{
    return deviceText(&obd::IDevice::identification);
}

std::shared_ptr<std::string> DongleRepository::getBatteryVoltage(bool refresh)
{
    return m_batteryVoltage.get(refresh, [this] {
        // The first value is the one used: a text of "12.6" becomes "12.6 V". On a failure the
        // value stays null, and that null is what the caller gets, even when the item holds an
        // earlier text.
        Fetched<std::shared_ptr<std::string>> answer;
        const auto values = m_sensorService
                                ? m_sensorService->fetchValues(obd::ParameterIdentifier::PID_BATTERY_VOLTAGE)
                                : std::vector<std::shared_ptr<obd::SensorDataModel>>();
        // The library's own number text: the bridge's display text already
        // carries a unit.
        if (!values.empty() && values.front() && values.front()->value && !values.front()->value->value.empty())
            answer.value = std::make_shared<std::string>(values.front()->value->value + " V");
        else
            answer.outcome = FetchOutcome::Failed;
        return answer;
    });
}

std::string DongleRepository::sendMessage(const std::string& command, unsigned int timeoutMs)
{
    if (!m_troubleshootingService)
        return {};
    // The service takes a signed time, so larger values are capped first: 5000 passes unchanged,
    // while 3000000000 becomes 2147483647 instead of turning negative in the cast.
    const auto timeout = static_cast<int32_t>(
        std::min<unsigned int>(timeoutMs, static_cast<unsigned int>(std::numeric_limits<int32_t>::max())));
    return m_troubleshootingService->sendMessage(command, timeout);
}

DongleRepository::Messages DongleRepository::getMessages()
{
    // The result is built before the lock is released, so an append cannot change the log during
    // the copy.
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_messages.messages();
}

DongleRepository::MessagesSince DongleRepository::getMessagesSince(std::uint64_t from)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_messages.messagesSince(from);
}

void DongleRepository::enableDataLog()
{
    if (m_troubleshootingService)
        m_troubleshootingService->enableDataLog();
}

void DongleRepository::disableDataLog()
{
    if (m_troubleshootingService)
        m_troubleshootingService->disableDataLog();
}

bool DongleRepository::isDataLogEnabled() const
{
    return m_troubleshootingService && m_troubleshootingService->isDataLogEnabled();
}

bool DongleRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void DongleRepository::clearCache()
{
    {
        // The log lock is released before the voltage is cleared. A running voltage fetch holds
        // its item's mutex, and its traffic may need `m_logLock` to be logged; waiting for that
        // mutex with the log lock held could block both sides for good.
        std::lock_guard<std::mutex> lock(m_logLock);
        m_messages.clear();
    }
    m_batteryVoltage.clear();
}

void DongleRepository::onConnectionOpened()
{
}

void DongleRepository::onEcuChanged()
{
    // The voltage is read again after a change, while the log runs on.
    m_batteryVoltage.clear();
}

void DongleRepository::onConnectionClosed()
{
}

void DongleRepository::onLogEntryAdded(const std::shared_ptr<obd::MessageDataModel>& entry)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    m_messages.append(entry);
}

} // namespace tvn
