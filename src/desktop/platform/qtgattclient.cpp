/*
 * Turns Qt Bluetooth's signal-driven calls into blocking ones. An operation passes run() a body,
 * which is queued to the link's context object on the backend thread; there it starts the Qt call
 * and ties its signals to a shared Step, whose promise the caller waits on. Controller, service
 * and MTU sit in a shared Link that the bodies capture in place of the client. connectDevice() has
 * to succeed before findService(), and that before the calls taking a characteristic index.
 * Blocking calls must come from another thread than the backend, which cannot run a queued body
 * while it waits.
 */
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
#include <atomic>
#include <future>
#include <memory>

namespace torvane {

namespace {

// Guards the pointer below and the starting and stopping of the thread, so that a step starting it
// and stopBackend() ending it cannot overlap.
std::mutex s_gattBackendLock;
QThread* s_gattBackend = nullptr; // made once, lives to the end of the process
std::atomic<long long> s_stepTimeoutMs{QtGattClient::STEP_TIMEOUT.count()};

std::chrono::milliseconds stepTimeout()
{
    return std::chrono::milliseconds(s_stepTimeoutMs.load());
}

// Makes the thread on first use and starts it again if stopBackend() ended it. The QThread object
// is kept across a stop, so context objects moved to it earlier are served again after a restart.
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

// The controller may have no text, so the numeric code stands in: error 3 with an empty string
// becomes "Bluetooth LE error 3". run() takes an empty text for no error, so a failure needs one
// to reach errorText().
QString gattControllerError(QLowEnergyController* controller, QLowEnergyController::Error error)
{
    const QString text = controller->errorString();
    return text.isEmpty() ? QStringLiteral("Bluetooth LE error %1").arg(int(error)) : text;
}

// Only looks, unlike gattBackendThread(), which would start the thread. The destructor relies on
// that: after stopBackend() it must not bring the thread back just to clean up.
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
    // To be called once per step, as std::promise throws on a second get_future().
    std::future<int> result() { return m_promise.get_future(); }
    // Signals, errors and the time-out may all call this; the exchange lets the first through and
    // turns the rest away, as a second set_value() would throw. The text is stored before the
    // promise is set, because the waiting thread reads it as soon as the future is ready.
    void finish(int code, const QString& error = {})
    {
        if (m_done.exchange(true))
            return;
        m_error = error.toStdString();
        m_promise.set_value(code);
    }
    bool done() const { return m_done.load(); }
    const std::string& error() const { return m_error; } // read after the future is ready
    // Touched only on the backend thread: bodies and handlers add to it there and run() queues
    // disconnectAll() there too, so it needs no lock.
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

// The link to one device, worked on only on the backend thread (but for the
// atomic MTU and the listener, which has its own lock). It goes when its
// last holder does: the client and whatever work is still queued for it.
struct QtGattClient::Link {
    QObject* context = nullptr; // lives on the backend thread
    QLowEnergyController* controller = nullptr;
    QLowEnergyService* service = nullptr;
    std::atomic<int> mtu{0};
    std::mutex listenerLock;
    IGattListener* listener = nullptr;

    // Takes the link down without waiting for the device to confirm. Signals to the context are
    // cut first, so the disconnect that follows cannot fire handlers of an earlier step. Works on
    // an empty link too: deleting a null service does nothing and the controller part is skipped.
    void drop()
    {
        delete service;
        service = nullptr;
        if (controller) {
            controller->disconnect(context);
            controller->disconnectFromDevice();
            controller->deleteLater();
            controller = nullptr;
        }
        mtu = 0;
    }
    // The service when it has this characteristic, else nullptr.
    QLowEnergyService* serviceWith(int characteristic) const
    {
        // Indexes are positions in the list findService() returned: with 3 characteristics, 0 to 2
        // pass, while -1 and 3 give nullptr.
        if (!service || characteristic < 0 || characteristic >= service->characteristics().size())
            return nullptr;
        return service;
    }
    // The listener is called with the lock held, so setListener(nullptr) returns only after a
    // running callback has ended. A listener must therefore not call setListener() or a blocking
    // step from its callback: the first would wait for this lock, the second for this thread.
    void deliver(const std::vector<uint8_t>& value)
    {
        std::lock_guard lock(listenerLock);
        if (listener)
            listener->onGattNotification(value);
    }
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
    // Both outcomes are connected before the write is issued, so neither answer can be missed. The
    // handlers share ownership of the step, which thus outlives run() for a late signal.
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

QtGattClient::QtGattClient()
    : m_link(std::make_shared<Link>())
{
}

// The object is made by the first step and stays null until then, which is how the destructor
// recognises a client that was never used. It has no parent, as moveToThread() demands. Asking for
// the thread on each call also restarts a stopped one.
QObject* QtGattClient::context()
{
    std::lock_guard lock(m_contextLock);
    QThread* backend = gattBackendThread();
    if (!m_link->context) {
        m_link->context = new QObject;
        m_link->context->moveToThread(backend);
    }
    return m_link->context;
}

QtGattClient::~QtGattClient()
{
    // Nothing reaches the listener once its client is gone.
    setListener(nullptr);
    if (!m_link->context)
        return; // never used: no thread was started for it
    // The Qt objects belong to the backend thread, so while its loop runs they are taken down
    // there; deleting them from here could collide with a handler in progress.
    if (gattBackendRunning()) {
        dropLinkAndWait();
        // Queued behind whatever work of this client is still waiting, which
        // thus finds its link and context in place.
        m_link->context->deleteLater();
        return;
    }
    // No loop runs any more: nothing else touches these objects.
    delete m_link->service;
    m_link->service = nullptr;
    delete m_link->context; // also deletes the controller, its child
    m_link->context = nullptr;
    m_link->controller = nullptr;
}

QThread* QtGattClient::backendThreadForTesting()
{
    return gattBackendThread();
}

void QtGattClient::setStepTimeoutForTesting(std::chrono::milliseconds timeout)
{
    // A value of 200 gives 200 ms, while 0 or -1 goes back to the 15000 of STEP_TIMEOUT. The bound
    // is read when a step begins, so one already waiting keeps its own.
    s_stepTimeoutMs = timeout.count() > 0 ? timeout.count() : STEP_TIMEOUT.count();
}

void QtGattClient::stopBackend()
{
    // Held through the wait, so no other thread can start the backend before it has ended. quit()
    // lets the event being handled finish first, so this must not be called on the backend thread
    // itself.
    std::lock_guard lock(s_gattBackendLock);
    if (s_gattBackend && s_gattBackend->isRunning()) {
        s_gattBackend->quit();
        s_gattBackend->wait();
    }
}

bool QtGattClient::available()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // interface() is null without a connection, hence the order of the tests. A failed query
    // yields false from value() and so counts as BlueZ missing.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered("org.bluez").value())
        return false;
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void QtGattClient::setListener(IGattListener* listener)
{
    std::lock_guard lock(m_link->listenerLock);
    m_link->listener = listener;
}

std::string QtGattClient::errorText()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

int QtGattClient::mtu()
{
    // Reads the atomic without a step, so it does not wait for the backend. The value is 0 while
    // there is no link.
    return m_link->mtu.load();
}

// Returns the code the step finished with: the body's own, or timedOut when nothing came in time.
// Body and clean-up are queued to the same object, so the clean-up comes second even when the body
// starts late, after the caller has given up.
int QtGattClient::run(const std::function<void(const std::shared_ptr<Step>&)>& body, std::chrono::milliseconds timeout,
                      int timedOut)
{
    auto step = std::make_shared<Step>();
    std::future<int> result = step->result();
    QObject* target = context();
    QMetaObject::invokeMethod(
        target, [body, step] { body(step); }, Qt::QueuedConnection);
    // A signal may finish the step just after the wait runs out. This finish() then does nothing
    // and get() below returns the signal's code, so a late success is not reported as a time-out.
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
    // Finishes without a text, so unless this step itself times out, m_error keeps the reason of
    // the failure that led here.
    run(
        [link = m_link](const std::shared_ptr<Step>& step) {
            link->drop();
            step->finish(1);
        },
        stepTimeout(), 0);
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
        [link = m_link, address](const std::shared_ptr<Step>& step) {
            link->drop();
            QBluetoothDeviceInfo device(QBluetoothAddress(QString::fromStdString(address)), QString(), 0);
            // The device info is built from the address alone, not from a scan, so nothing else
            // marks it as Low Energy.
            device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
            link->controller = QLowEnergyController::createCentral(device, link->context);
            QLowEnergyController* controller = link->controller;
            step->connections.push_back(
                QObject::connect(controller, &QLowEnergyController::connected, link->context, [link, step, controller] {
                    link->mtu = controller->mtu();
                    step->finish(1);
                }));
            step->connections.push_back(failStepOnControllerError(step, controller, link->context));
            // Kept out of the step's connections, because the MTU may change long after the
            // connect step is over.
            QObject::connect(controller, &QLowEnergyController::mtuChanged, link->context,
                             [link](int mtu) { link->mtu = mtu; });
            controller->connectToDevice();
        },
        timeout, 0);
    // After a time-out the controller may still be trying; dropping it keeps a late connection
    // from turning into a link the caller was told does not exist.
    if (!ok)
        dropLinkAndWait();
    return ok != 0;
}

bool QtGattClient::findService(const std::string& serviceUuid, std::vector<GattCharacteristic>& characteristics)
{
    // Shared with the handlers, so that after a time-out a late signal writes here and not into
    // the caller's vector, which is changed only on success.
    auto found = std::make_shared<std::vector<GattCharacteristic>>();
    const int ok = run(
        [link = m_link, serviceUuid, found](const std::shared_ptr<Step>& step) {
            if (!link->controller) {
                step->finish(0, QStringLiteral("Not connected"));
                return;
            }
            QLowEnergyController* controller = link->controller;
            const QBluetoothUuid wanted(QString::fromStdString(serviceUuid));
            // Second half of the search, run once the controller has listed its services. A step
            // that has already ended returns at the top, so it cannot replace a service object
            // that a later call is using.
            auto takeService = [link, step, controller, wanted, found] {
                if (step->done())
                    return;
                if (!controller->services().contains(wanted)) {
                    step->finish(0, QStringLiteral("Service not found"));
                    return;
                }
                delete link->service;
                link->service = controller->createServiceObject(wanted, link->context);
                if (!link->service) {
                    step->finish(0, QStringLiteral("Service not found"));
                    return;
                }
                QLowEnergyService* service = link->service;
                // Not among the step's connections, because notifications must go on after
                // discovery; this one ends when the service object is deleted. Values of all the
                // service's characteristics reach the one listener, without telling which they
                // came from.
                QObject::connect(service, &QLowEnergyService::characteristicChanged, link->context,
                                 [link](const QLowEnergyCharacteristic&, const QByteArray& value) {
                                     if (!value.isEmpty())
                                         link->deliver(std::vector<uint8_t>(value.begin(), value.end()));
                                 });
                step->connections.push_back(QObject::connect(
                    service, &QLowEnergyService::stateChanged, link->context,
                    [step, service, found](QLowEnergyService::ServiceState state) {
                        // Discovery reports intermediate states as well; the characteristics are
                        // complete only in this one.
                        if (state != QLowEnergyService::RemoteServiceDiscovered)
                            return;
                        for (const QLowEnergyCharacteristic& c : service->characteristics()) {
                            GattCharacteristic entry;
                            entry.uuid = gattUuidText(c.uuid());
                            entry.notifiable = (c.properties() & QLowEnergyCharacteristic::Notify) != 0;
                            // Means a write with response, the kind writeValue() makes. A
                            // characteristic that takes only writes without response gets false.
                            entry.writable = (c.properties() & QLowEnergyCharacteristic::Write) != 0;
                            found->push_back(entry);
                        }
                        step->finish(1);
                    }));
                step->connections.push_back(QObject::connect(
                    service, &QLowEnergyService::errorOccurred, link->context, [step](QLowEnergyService::ServiceError) {
                        step->finish(0, QStringLiteral("Service discovery failed"));
                    }));
                service->discoverDetails();
            };
            step->connections.push_back(
                QObject::connect(controller, &QLowEnergyController::discoveryFinished, link->context, takeService));
            step->connections.push_back(failStepOnControllerError(step, controller, link->context));
            controller->discoverServices();
        },
        stepTimeout(), 0);
    if (ok)
        characteristics = *found;
    return ok != 0;
}

GattNotifyResult QtGattClient::enableNotifications(int characteristic)
{
    // Refused and Enabled are the 0 and 1 of writeClientConfiguration.
    enum { Refused, Enabled, NoDescriptor };
    const int result = run(
        [link = m_link, characteristic](const std::shared_ptr<Step>& step) {
            QLowEnergyService* service = link->serviceWith(characteristic);
            if (!service) {
                step->finish(Refused, QStringLiteral("Not connected"));
                return;
            }
            const QLowEnergyCharacteristic c = service->characteristics().at(characteristic);
            const QLowEnergyDescriptor d =
                c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
            if (!d.isValid()) {
                // Ends without a text, so errorText() keeps its earlier reason and the caller
                // learns of this case from the result alone.
                step->finish(NoDescriptor);
                return;
            }
            writeClientConfiguration(step, service, d, QLowEnergyCharacteristic::CCCDEnableNotification, link->context);
        },
        stepTimeout(), Refused);
    if (result == Enabled)
        return GattNotifyResult::Enabled;
    return result == NoDescriptor ? GattNotifyResult::NoConfigurationDescriptor : GattNotifyResult::Refused;
}

bool QtGattClient::disableNotifications(int characteristic)
{
    return run(
               [link = m_link, characteristic](const std::shared_ptr<Step>& step) {
                   QLowEnergyService* service = link->serviceWith(characteristic);
                   if (!service) {
                       step->finish(0, QStringLiteral("Not connected"));
                       return;
                   }
                   const QLowEnergyDescriptor d =
                       service->characteristics()
                           .at(characteristic)
                           .descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
                   writeClientConfiguration(step, service, d, QLowEnergyCharacteristic::CCCDDisable, link->context);
               },
               stepTimeout(), 0) != 0;
}

bool QtGattClient::writeValue(int characteristic, const std::vector<uint8_t>& value, std::chrono::milliseconds timeout)
{
    // A deep copy that the queued body owns, since the caller's vector may be gone when the body
    // runs after a time-out.
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    return run(
               [link = m_link, characteristic, bytes](const std::shared_ptr<Step>& step) {
                   QLowEnergyService* service = link->serviceWith(characteristic);
                   if (!service) {
                       step->finish(0, QStringLiteral("Not connected"));
                       return;
                   }
                   step->connections.push_back(QObject::connect(
                       service, &QLowEnergyService::characteristicWritten, link->context,
                       [step](const QLowEnergyCharacteristic&, const QByteArray&) { step->finish(1); }));
                   step->connections.push_back(QObject::connect(
                       service, &QLowEnergyService::errorOccurred, link->context,
                       [step](QLowEnergyService::ServiceError error) {
                           step->finish(0, QStringLiteral("Characteristic write failed (%1)").arg(int(error)));
                       }));
                   // The response is what raises characteristicWritten; a write without one would
                   // leave the step no signal to succeed on.
                   service->writeCharacteristic(service->characteristics().at(characteristic), bytes,
                                                QLowEnergyService::WriteWithResponse);
               },
               timeout, 0) != 0;
}

bool QtGattClient::disconnectDevice()
{
    return run(
               [link = m_link](const std::shared_ptr<Step>& step) {
                   // With no live connection no disconnected signal would come and the step would
                   // run into its time-out. It counts as success, so disconnecting twice returns
                   // true.
                   if (!link->controller || link->controller->state() == QLowEnergyController::UnconnectedState) {
                       link->drop();
                       step->finish(1);
                       return;
                   }
                   QLowEnergyController* controller = link->controller;
                   step->connections.push_back(QObject::connect(controller, &QLowEnergyController::disconnected,
                                                                link->context, [step] { step->finish(1); }));
                   step->connections.push_back(failStepOnControllerError(step, controller, link->context));
                   // Goes before the disconnect, so no further notification reaches the listener
                   // while the link is closing.
                   delete link->service;
                   link->service = nullptr;
                   controller->disconnectFromDevice();
                   // The controller goes once it is down (or with the next link).
                   QObject::connect(controller, &QLowEnergyController::disconnected, controller, &QObject::deleteLater);
                   // Cleared ahead of the device's confirmation, so a findService() queued next
                   // answers "Not connected" and does not use a closing controller.
                   link->controller = nullptr;
                   link->mtu = 0;
               },
               stepTimeout(), 0) != 0;
}

} // namespace torvane
