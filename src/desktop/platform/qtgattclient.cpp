#include "platform/qtgattclient.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <future>
#include <memory>

namespace torvane {

namespace {

std::mutex s_gattBackendLock;
QThread* s_gattBackend = nullptr; // made once, lives to the end of the process

QThread* gattBackendThread()
{
    std::lock_guard lock(s_gattBackendLock);
    if (!s_gattBackend) {
        s_gattBackend = new QThread;
        s_gattBackend->setObjectName("BluetoothLeThread");
    }
    if (!s_gattBackend->isRunning())
        s_gattBackend->start();
    return s_gattBackend;
}

QString gattControllerError(QLowEnergyController* controller, QLowEnergyController::Error error)
{
    const QString text = controller->errorString();
    return text.isEmpty() ? QStringLiteral("Bluetooth LE error %1").arg(int(error)) : text;
}

bool gattBackendRunning()
{
    std::lock_guard lock(s_gattBackendLock);
    return s_gattBackend && s_gattBackend->isRunning();
}

std::string gattUuidText(const QBluetoothUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toLower().toStdString();
}

} // namespace

// One step on the backend thread: finished once, by whichever signal comes first.
class QtGattClient::Step {
public:
    std::future<int> result() { return m_promise.get_future(); }
    void finish(int code, const QString& error = {})
    {
        if (m_done.exchange(true))
            return;
        m_error = error.toStdString();
        m_promise.set_value(code);
    }
    bool done() const { return m_done.load(); }
    const std::string& error() const { return m_error; } // read after the future is ready
    std::vector<QMetaObject::Connection> connections;
    void disconnectAll()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        connections.clear();
    }

private:
    std::atomic<bool> m_done{false};
    std::promise<int> m_promise;
    std::string m_error;
};

namespace {

using GattStep = std::shared_ptr<QtGattClient::Step>;

// Ends the step with the controller's error.
QMetaObject::Connection failStepOnControllerError(const GattStep& step, QLowEnergyController* controller,
                                                  QObject* context)
{
    return QObject::connect(controller, &QLowEnergyController::errorOccurred, context,
                            [step, controller](QLowEnergyController::Error error) {
                                step->finish(0, gattControllerError(controller, error));
                            });
}

// Writes a characteristic's client configuration descriptor; the step ends
// with 1 once it is written, with 0 on the service's error.
void writeClientConfiguration(const GattStep& step, QLowEnergyService* service, const QLowEnergyDescriptor& descriptor,
                              const QByteArray& value, QObject* context)
{
    step->connections.push_back(
        QObject::connect(service, &QLowEnergyService::descriptorWritten, context,
                         [step](const QLowEnergyDescriptor&, const QByteArray&) { step->finish(1); }));
    step->connections.push_back(QObject::connect(
        service, &QLowEnergyService::errorOccurred, context, [step](QLowEnergyService::ServiceError error) {
            step->finish(0, QStringLiteral("Descriptor write failed (%1)").arg(int(error)));
        }));
    service->writeDescriptor(descriptor, value);
}

} // namespace

QtGattClient::QtGattClient() = default;

QObject* QtGattClient::context()
{
    std::lock_guard lock(m_contextLock);
    QThread* backend = gattBackendThread();
    if (!m_context) {
        m_context = new QObject;
        m_context->moveToThread(backend);
    }
    return m_context;
}

QtGattClient::~QtGattClient()
{
    if (!m_context)
        return; // never used: no thread was started for it
    if (gattBackendRunning()) {
        dropLinkAndWait();
        m_context->deleteLater();
        return;
    }
    // No loop runs any more: nothing else touches these objects.
    delete m_service;
    delete m_context; // also deletes the controller, its child
}

void QtGattClient::stopBackend()
{
    std::lock_guard lock(s_gattBackendLock);
    if (s_gattBackend && s_gattBackend->isRunning()) {
        s_gattBackend->quit();
        s_gattBackend->wait();
    }
}

bool QtGattClient::available()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered("org.bluez").value())
        return false;
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void QtGattClient::setListener(IGattListener* listener)
{
    std::lock_guard lock(m_listenerLock);
    m_listener = listener;
}

void QtGattClient::deliver(const std::vector<uint8_t>& value)
{
    std::lock_guard lock(m_listenerLock);
    if (m_listener)
        m_listener->onGattNotification(value);
}

std::string QtGattClient::errorText()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

int QtGattClient::mtu()
{
    return m_mtu.load();
}

int QtGattClient::run(const std::function<void(const std::shared_ptr<Step>&)>& body, std::chrono::milliseconds timeout,
                      int timedOut)
{
    auto step = std::make_shared<Step>();
    std::future<int> result = step->result();
    QObject* target = context();
    QMetaObject::invokeMethod(
        target, [body, step] { body(step); }, Qt::QueuedConnection);
    if (result.wait_for(timeout) != std::future_status::ready)
        step->finish(timedOut, QStringLiteral("Operation timed out"));
    // Later signals of this step change nothing.
    QMetaObject::invokeMethod(
        target, [step] { step->disconnectAll(); }, Qt::QueuedConnection);
    const int code = result.get();
    if (!step->error().empty()) {
        std::lock_guard lock(m_errorLock);
        m_error = step->error(); // a step that went well keeps the last reason
    }
    return code;
}

void QtGattClient::dropLinkAndWait()
{
    run(
        [this](const std::shared_ptr<Step>& step) {
            dropLink();
            step->finish(1);
        },
        STEP_TIMEOUT, 0);
}

QLowEnergyService* QtGattClient::serviceWith(int characteristic) const
{
    if (!m_service || characteristic < 0 || characteristic >= m_service->characteristics().size())
        return nullptr;
    return m_service;
}

void QtGattClient::dropLink()
{
    delete m_service;
    m_service = nullptr;
    if (m_controller) {
        m_controller->disconnect(m_context);
        m_controller->disconnectFromDevice();
        m_controller->deleteLater();
        m_controller = nullptr;
    }
    m_mtu = 0;
}

bool QtGattClient::connectDevice(const std::string& address, std::chrono::milliseconds timeout)
{
    if (!available()) {
        // Qt Bluetooth is never driven without BlueZ and an adapter.
        std::lock_guard lock(m_errorLock);
        m_error = "BLE APIs not available";
        return false;
    }
    const int ok = run(
        [this, address](const std::shared_ptr<Step>& step) {
            dropLink();
            QBluetoothDeviceInfo device(QBluetoothAddress(QString::fromStdString(address)), QString(), 0);
            device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
            m_controller = QLowEnergyController::createCentral(device, m_context);
            QLowEnergyController* controller = m_controller;
            step->connections.push_back(
                QObject::connect(controller, &QLowEnergyController::connected, m_context, [this, step, controller] {
                    m_mtu = controller->mtu();
                    step->finish(1);
                }));
            step->connections.push_back(failStepOnControllerError(step, controller, m_context));
            QObject::connect(controller, &QLowEnergyController::mtuChanged, m_context,
                             [this](int mtu) { m_mtu = mtu; });
            controller->connectToDevice();
        },
        timeout, 0);
    if (!ok)
        dropLinkAndWait();
    return ok != 0;
}

bool QtGattClient::findService(const std::string& serviceUuid, std::vector<GattCharacteristic>& characteristics)
{
    auto found = std::make_shared<std::vector<GattCharacteristic>>();
    const int ok = run(
        [this, serviceUuid, found](const std::shared_ptr<Step>& step) {
            if (!m_controller) {
                step->finish(0, QStringLiteral("Not connected"));
                return;
            }
            QLowEnergyController* controller = m_controller;
            const QBluetoothUuid wanted(QString::fromStdString(serviceUuid));
            auto takeService = [this, step, controller, wanted, found] {
                if (step->done())
                    return;
                if (!controller->services().contains(wanted)) {
                    step->finish(0, QStringLiteral("Service not found"));
                    return;
                }
                delete m_service;
                m_service = controller->createServiceObject(wanted, m_context);
                if (!m_service) {
                    step->finish(0, QStringLiteral("Service not found"));
                    return;
                }
                QLowEnergyService* service = m_service;
                QObject::connect(service, &QLowEnergyService::characteristicChanged, m_context,
                                 [this](const QLowEnergyCharacteristic&, const QByteArray& value) {
                                     if (!value.isEmpty())
                                         deliver(std::vector<uint8_t>(value.begin(), value.end()));
                                 });
                step->connections.push_back(QObject::connect(
                    service, &QLowEnergyService::stateChanged, m_context,
                    [step, service, found](QLowEnergyService::ServiceState state) {
                        if (state != QLowEnergyService::RemoteServiceDiscovered)
                            return;
                        for (const QLowEnergyCharacteristic& c : service->characteristics()) {
                            GattCharacteristic entry;
                            entry.uuid = gattUuidText(c.uuid());
                            entry.notifiable = (c.properties() & QLowEnergyCharacteristic::Notify) != 0;
                            entry.writable = (c.properties() & QLowEnergyCharacteristic::Write) != 0;
                            found->push_back(entry);
                        }
                        step->finish(1);
                    }));
                step->connections.push_back(QObject::connect(
                    service, &QLowEnergyService::errorOccurred, m_context, [step](QLowEnergyService::ServiceError) {
                        step->finish(0, QStringLiteral("Service discovery failed"));
                    }));
                service->discoverDetails();
            };
            step->connections.push_back(
                QObject::connect(controller, &QLowEnergyController::discoveryFinished, m_context, takeService));
            step->connections.push_back(failStepOnControllerError(step, controller, m_context));
            controller->discoverServices();
        },
        STEP_TIMEOUT, 0);
    if (ok)
        characteristics = *found;
    return ok != 0;
}

GattNotifyResult QtGattClient::enableNotifications(int characteristic)
{
    // Refused and Enabled are the 0 and 1 of writeClientConfiguration.
    enum { Refused, Enabled, NoDescriptor };
    const int result = run(
        [this, characteristic](const std::shared_ptr<Step>& step) {
            QLowEnergyService* service = serviceWith(characteristic);
            if (!service) {
                step->finish(Refused, QStringLiteral("Not connected"));
                return;
            }
            const QLowEnergyCharacteristic c = service->characteristics().at(characteristic);
            const QLowEnergyDescriptor d =
                c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
            if (!d.isValid()) {
                step->finish(NoDescriptor);
                return;
            }
            writeClientConfiguration(step, service, d, QLowEnergyCharacteristic::CCCDEnableNotification, m_context);
        },
        STEP_TIMEOUT, Refused);
    if (result == Enabled)
        return GattNotifyResult::Enabled;
    return result == NoDescriptor ? GattNotifyResult::NoConfigurationDescriptor : GattNotifyResult::Refused;
}

bool QtGattClient::disableNotifications(int characteristic)
{
    return run(
               [this, characteristic](const std::shared_ptr<Step>& step) {
                   QLowEnergyService* service = serviceWith(characteristic);
                   if (!service) {
                       step->finish(0, QStringLiteral("Not connected"));
                       return;
                   }
                   const QLowEnergyDescriptor d =
                       service->characteristics()
                           .at(characteristic)
                           .descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
                   writeClientConfiguration(step, service, d, QLowEnergyCharacteristic::CCCDDisable, m_context);
               },
               STEP_TIMEOUT, 0) != 0;
}

bool QtGattClient::writeValue(int characteristic, const std::vector<uint8_t>& value, std::chrono::milliseconds timeout)
{
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    return run(
               [this, characteristic, bytes](const std::shared_ptr<Step>& step) {
                   QLowEnergyService* service = serviceWith(characteristic);
                   if (!service) {
                       step->finish(0, QStringLiteral("Not connected"));
                       return;
                   }
                   step->connections.push_back(QObject::connect(
                       service, &QLowEnergyService::characteristicWritten, m_context,
                       [step](const QLowEnergyCharacteristic&, const QByteArray&) { step->finish(1); }));
                   step->connections.push_back(QObject::connect(
                       service, &QLowEnergyService::errorOccurred, m_context,
                       [step](QLowEnergyService::ServiceError error) {
                           step->finish(0, QStringLiteral("Characteristic write failed (%1)").arg(int(error)));
                       }));
                   service->writeCharacteristic(service->characteristics().at(characteristic), bytes,
                                                QLowEnergyService::WriteWithResponse);
               },
               timeout, 0) != 0;
}

bool QtGattClient::disconnectDevice()
{
    return run(
               [this](const std::shared_ptr<Step>& step) {
                   if (!m_controller || m_controller->state() == QLowEnergyController::UnconnectedState) {
                       dropLink();
                       step->finish(1);
                       return;
                   }
                   QLowEnergyController* controller = m_controller;
                   step->connections.push_back(QObject::connect(controller, &QLowEnergyController::disconnected,
                                                                m_context, [step] { step->finish(1); }));
                   step->connections.push_back(failStepOnControllerError(step, controller, m_context));
                   delete m_service;
                   m_service = nullptr;
                   controller->disconnectFromDevice();
                   // The controller goes once it is down (or with the next link).
                   QObject::connect(controller, &QLowEnergyController::disconnected, controller, &QObject::deleteLater);
                   m_controller = nullptr;
                   m_mtu = 0;
               },
               STEP_TIMEOUT, 0) != 0;
}

} // namespace torvane
