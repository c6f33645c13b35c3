/*
 * Finds Bluetooth devices by calling BlueZ over D-Bus from a thread-pool task and hands them to
 * one listener. startSearch() queues search(), which first lists the paired devices and then turns
 * discovery on and polls BlueZ's object list until the window ends. Each poll is compared with a
 * snapshot taken before discovery began, so old entries are told apart from devices in range now.
 * The stop flag is shared between the callers and the task: it ends the polling loop and also
 * silences report(), so a search that stays stopped delivers nothing more, not even
 * onSearchFinished.
 */
#include "platform/msbluetoothhci.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

#include "common/tracelogger.h"
#include "transport/ibluetoothlistener.h"

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;
// The macro takes a single argument, so map types with commas in their names have to go in through
// the aliases.
Q_DECLARE_METATYPE(BluezInterfaces)
Q_DECLARE_METATYPE(BluezObjects)

namespace torvane {

namespace {

vantrel::NullDebugStream debug;

const QString kService = QStringLiteral("org.bluez");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
// Upper bound for each blocking call. The calls are made on the pool thread, so a slow BlueZ
// delays the search task and not the thread that started it.
constexpr int kCallTimeoutMs = 5000;

std::string errorText(const QDBusMessage& reply)
{
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

// The objects BlueZ manages; empty with the error reply when it cannot tell.
std::optional<BluezObjects> managedObjects(const QDBusConnection& bus, QDBusMessage& failure)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A reply without arguments counts as a failure too, because at(0) below needs one.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        failure = reply;
        return std::nullopt;
    }
    return qdbus_cast<BluezObjects>(reply.arguments().at(0));
}

// A missing property gives an invalid QVariant and so an empty string; a name of nothing but
// spaces ends up the same after trimming. Callers take empty to mean nameless.
std::string deviceName(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("Name")).toString().trimmed().toStdString();
}

// BlueZ's form (upper case, colons), so a device never shows twice by case.
std::string deviceAddress(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("Address")).toString().trimmed().toUpper().toStdString();
}

QDBusMessage callAdapter(const QDBusConnection& bus, const QString& adapter, const QString& method)
{
    return bus.call(QDBusMessage::createMethodCall(kService, adapter, kAdapter, method), QDBus::Block, kCallTimeoutMs);
}

} // namespace

MsBluetoothHci::MsBluetoothHci()
{
    qDBusRegisterMetaType<BluezInterfaces>();
    qDBusRegisterMetaType<BluezObjects>();
}

MsBluetoothHci::~MsBluetoothHci()
{
    // The discovery window ends within a poll step once stopped.
    m_stop = true;
    m_task.waitForFinished();
}

void MsBluetoothHci::setListener(IBluetoothListener* listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = listener;
}

bool MsBluetoothHci::startSearch()
{
    if (m_task.isRunning()) {
        // Clearing the flag here lets a search that was asked to stop, but has not noticed yet,
        // carry on instead of starting a second task beside it.
        debug << "Started scan but it was already scanning -> ignore";
        m_stop = false;
        return true;
    }
    m_stop = false;
    m_task = QtConcurrent::run(QThreadPool::globalInstance(), [this] { search(); });
    return m_task.isStarted() || m_task.isRunning();
}

void MsBluetoothHci::stopSearch()
{
    debug << "stop requested";
    m_stop = true;
}

// The mutex stays held during the callback, so once setListener() returns, the previous listener
// is not being called and will not be called again. It is not recursive: a callback that calls
// setListener() on this object would deadlock.
void MsBluetoothHci::report(const std::function<void(IBluetoothListener*)>& call)
{
    std::lock_guard lock(m_mutex);
    if (m_listener && !m_stop)
        call(m_listener);
}

void MsBluetoothHci::search()
{
    debug << "search task enter";
    // A failure here is only logged; the inquiry makes its own request and may still succeed.
    reportKnownDevices();
    if (!runInquiry())
        report([](IBluetoothListener* listener) { listener->onSearchUnavailable(); });
    report([](IBluetoothListener* listener) { listener->onSearchFinished(); });
    debug << "search task exit";
}

void MsBluetoothHci::reportKnownDevices()
{
    QDBusMessage failure;
    const std::optional<BluezObjects> objects = managedObjects(QDBusConnection::systemBus(), failure);
    if (!objects) {
        LOG_ERROR << "Failed to list paired devices: " << errorText(failure);
        return;
    }
    for (auto object = objects->cbegin(); object != objects->cend(); ++object) {
        if (!object.value().contains(kDevice))
            continue;
        const QVariantMap properties = object.value().value(kDevice);
        if (!properties.value(QStringLiteral("Paired")).toBool())
            continue;
        const std::string name = deviceName(properties);
        const std::string address = deviceAddress(properties);
        // Unlike the inquiry, which shows nameless devices as "Unknown", this list leaves them
        // out.
        if (name.empty() || address.empty())
            continue;
        report([&](IBluetoothListener* listener) { listener->onDeviceFound(name, address); });
    }
}

bool MsBluetoothHci::runInquiry()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    QDBusMessage failure;
    const std::optional<BluezObjects> before = managedObjects(bus, failure);
    QString adapter;
    QSet<QString> known;
    if (before) {
        for (auto object = before->cbegin(); object != before->cend(); ++object) {
            // QMap iterates in key order, so with several adapters the lowest object path wins,
            // for example /org/bluez/hci0 before /org/bluez/hci1.
            if (adapter.isEmpty() && object.value().contains(kAdapter))
                adapter = object.key().path();
            if (object.value().contains(kDevice))
                known.insert(object.key().path());
        }
    }
    // Also reached when the object list could not be read, since the adapter path is then still
    // empty.
    if (adapter.isEmpty()) {
        LOG_FATAL << "Failed to find any Bluetooth devices";
        return false;
    }
    // BlueZ's default filter: classic and LE devices (the LE adapters too).
    const QDBusMessage started = callAdapter(bus, adapter, QStringLiteral("StartDiscovery"));
    if (started.type() != QDBusMessage::ReplyMessage) {
        LOG_FATAL << "Failed to start search: " << errorText(started);
        return false;
    }

    // Name reported for each device so far (empty: reported as "Unknown").
    QMap<QString, std::string> reported;
    auto poll = [&] {
        QDBusMessage pollFailure;
        const std::optional<BluezObjects> now = managedObjects(bus, pollFailure);
        if (!now) {
            LOG_ERROR << "Failed to list devices: " << errorText(pollFailure);
            return;
        }
        for (auto object = now->cbegin(); object != now->cend() && !m_stop; ++object) {
            if (!object.value().contains(kDevice))
                continue;
            const QString path = object.key().path();
            const QVariantMap properties = object.value().value(kDevice);
            // A device seen in this discovery: new, or with a signal strength
            // (BlueZ keeps one only while discovering).
            if (known.contains(path) && !properties.contains(QStringLiteral("RSSI")))
                continue;
            const std::string name = deviceName(properties);
            const std::string address = deviceAddress(properties);
            if (address.empty())
                continue;
            const auto earlier = reported.constFind(path);
            // Skips a device unless this poll brings its first name. Nameless at first, it is
            // stored as "" and shown as "Unknown"; further nameless polls are skipped; once a name
            // arrives it is reported a second time, and later polls find a stored name and skip
            // it.
            if (earlier != reported.constEnd() && (!earlier->empty() || name.empty()))
                continue;
            reported.insert(path, name);
            const std::string shown = name.empty() ? std::string("Unknown") : name;
            report([&](IBluetoothListener* listener) { listener->onDeviceFound(shown, address); });
        }
    };

    using Clock = std::chrono::steady_clock;
    // Read once, so a window set during a search applies from the next one.
    const auto window = m_window.load();
    const auto end = Clock::now() + window;
    auto nextPoll = Clock::now() + POLL_INTERVAL;
    constexpr auto step = std::chrono::milliseconds(50);
    while (!m_stop && Clock::now() < end) {
        // Sleeping in short steps lets a stop request be noticed within about 50 ms rather than
        // after a whole poll interval.
        QThread::msleep(static_cast<unsigned long>(step.count()));
        if (Clock::now() >= nextPoll) {
            poll();
            // Advances from the planned time, not from now, so slow polls do not shift the
            // schedule. If the poll due at 500 ms ends at 1200 ms, the one planned for 1000 ms
            // runs after the next step, and the following one is due at 1500 ms.
            nextPoll += POLL_INTERVAL;
        }
    }
    if (!m_stop)
        poll(); // what the last moments of the window brought
    else
        debug << "Device query stopped";

    // Both a full window and a stop request pass through here, so a discovery that was started is
    // also asked to end. A failure is only logged, and the result stays true because the discovery
    // did run.
    const QDBusMessage stopped = callAdapter(bus, adapter, QStringLiteral("StopDiscovery"));
    if (stopped.type() != QDBusMessage::ReplyMessage)
        LOG_ERROR << "Failed to stop search: " << errorText(stopped);
    return true;
}

} // namespace torvane
