/*
 * Builds the text record behind the connection details dialog. Each refresh() makes a new record
 * from two sources, the connectivity manager's settings of the open connection and the library's
 * connection service, and hands it out through the refreshed signal. Nothing is kept between
 * calls, so a record given out earlier does not change.
 */
#include "pages/connection/connectioninfoviewmodel.h"

#include "obd/link/idevice.h"
#include "obd/services/iconnectionservice.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/connectionmethod.h"
#include "tvn/obdservices.h"

namespace torvane {

ConnectionInfoViewModel::ConnectionInfoViewModel(const std::shared_ptr<obd::IObdTorvane>& obd,
                                                 std::shared_ptr<ConnectivityManager> connectivityManager,
                                                 QObject* parent)
    : QObject(parent)
    , m_connectionService(tvn::GetConnectionService(obd))
    , m_connectivityManager(std::move(connectivityManager))
{
}

ConnectionInfoViewModel::~ConnectionInfoViewModel() = default;

void ConnectionInfoViewModel::refresh()
{
    emit refreshed(build());
}

std::shared_ptr<ConnectionInfoItemViewModel> ConnectionInfoViewModel::build() const
{
    auto record = std::make_shared<ConnectionInfoItemViewModel>();
    // The library's flag may still be set when a lost link's disconnected()
    // is handled; the manager's flag and its record of the open connection
    // are cleared before that signal, so no stale record outlives it.
    const ConnectionSettings settings = m_connectivityManager->connectionSettings();
    // All three must agree before anything is read; a negative bus marks settings without a
    // method. A disconnected record carries its state text alone and leaves the other rows empty,
    // so values of the previous connection disappear from the form.
    if (!m_connectivityManager->isConnected() || settings.bus < 0 || !m_connectionService->isConnected()) {
        record->state = QStringLiteral("Disconnected");
        return record;
    }

    record->state = torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit);
    record->standard = QString::fromStdString(m_connectionService->standardDescription());
    std::shared_ptr<obd::IDevice> device = m_connectionService->device();
    record->method = connectionMethodText(static_cast<obd::ConnectionMethod>(settings.bus));
    // Stays for Bluetooth and WiFi, which have no rate to show. The serial case replaces it with
    // the text for automatic, or with the number: a stored 38400 becomes "38400".
    record->baudRate = QStringLiteral("-");
    switch (settings.bus) {
    case obd::CONNECTION_METHOD_BLUETOOTH:
        if (const auto& bluetooth = settings.bluetoothDevice) {
            // Gives "Name (Address) ", with the closing space as part of the text.
            record->target = QString::fromStdString(bluetooth->name()) + QStringLiteral(" (") +
                             QString::fromStdString(bluetooth->address()) + QStringLiteral(") ");
            record->port = QString::number(bluetooth->port());
        }
        break;
    case obd::CONNECTION_METHOD_SERIAL_PORT:
        if (const auto& serial = settings.serialDevice) {
            record->baudRate =
                serial->autoBaudrate() ? torvane::tr(TXT_Automatic) : QString::number(serial->baudrate());
            record->target = QString::fromStdString(serial->description());
            record->port = QString::fromStdString(serial->device());
        }
        break;
    case obd::CONNECTION_METHOD_WIFI:
        if (const auto& tcp = settings.tcpDevice) {
            record->target = QString::fromStdString(tcp->address());
            record->port = QString::number(tcp->port());
        }
        break;
    default:
        break;
    }
    // The service may have no device to give; the adapter and protocol rows then stay empty while
    // the settings rows are still filled.
    if (device) {
        record->interfaceName = QString::fromStdString(device->device());
        record->scantool = QString::fromStdString(device->description());
        record->protocol = QString::fromStdString(device->getTransportProtocolDescription());
    }
    return record;
}

} // namespace torvane
