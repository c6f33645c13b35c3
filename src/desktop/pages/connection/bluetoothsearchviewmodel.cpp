/*
 * Turns the reports of a Bluetooth discovery into ViewState objects for the search dialog. The
 * constructor registers the object as the discovery's listener, startSearch() sets the search
 * going, and devices or an unavailable radio come back through the listener callbacks as
 * stateChanged. The atomic m_searching is shared between the dialog's calls and the discovery's
 * reports, and decides whether a finish still has to be published as Idle.
 */
#include "pages/connection/bluetoothsearchviewmodel.h"

#include <utility>

#include "common/tracelogger.h"
#include "transport/bluetoothdevicemodel.h"
#include "transport/ibluetoothhci.h"
#include "transport/iconnectionoptions.h"

namespace torvane {

namespace {

// A queued stateChanged copies its argument by metatype, so the type is registered during static
// initialisation, ahead of the first connection.
const int kStateType = qRegisterMetaType<std::shared_ptr<BluetoothSearchViewModel::ViewState>>();

} // namespace

BluetoothSearchViewModel::BluetoothSearchViewModel(std::shared_ptr<IBluetoothHci> hci,
                                                   std::shared_ptr<IConnectionOptions> options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_hci(std::move(hci))
{
    (void)kStateType;
    if (m_hci)
        m_hci->setListener(this);
}

BluetoothSearchViewModel::~BluetoothSearchViewModel()
{
    if (!m_hci)
        return;
    // Detached before the stop, so that a finish reported because of stopSearch() no longer calls
    // into an object being destroyed.
    m_hci->setListener(nullptr);
    // The dialog went during a search (Escape, the window's close): a search
    // left running would greet the next dialog without the paired devices,
    // which are reported only when a search starts.
    if (m_searching.exchange(false))
        m_hci->stopSearch();
}

void BluetoothSearchViewModel::startSearch()
{
    const bool started = m_hci && m_hci->startSearch();
    m_searching.store(started);
    if (started) {
        emit stateChanged(std::make_shared<Searching>());
    } else {
        LOG_FATAL << "Failed to start search";
    }
}

void BluetoothSearchViewModel::stopSearch()
{
    if (m_hci)
        m_hci->stopSearch();
    m_searching.store(false);
    emit stateChanged(std::make_shared<Idle>());
}

bool BluetoothSearchViewModel::isSearching() const
{
    return m_searching.load();
}

void BluetoothSearchViewModel::selectDevice(const std::shared_ptr<BluetoothSearchItemViewModel>& item)
{
    if (!item)
        return;
    m_options->setBluetoothDevice(
        std::make_shared<BluetoothDeviceModel>(item->name.toStdString(), item->address.toStdString(), kBluetoothPort));
}

void BluetoothSearchViewModel::onDeviceFound(const std::string& name, const std::string& address)
{
    emit stateChanged(std::make_shared<Updated>(std::make_shared<BluetoothSearchItemViewModel>(
        BluetoothSearchItemViewModel{QString::fromStdString(name), QString::fromStdString(address)})));
}

void BluetoothSearchViewModel::onSearchUnavailable()
{
    emit stateChanged(std::make_shared<Unavailable>());
}

void BluetoothSearchViewModel::onSearchFinished()
{
    // Once stopSearch() has cleared the flag, a late finish emits nothing, because stopSearch()
    // publishes Idle itself.
    if (m_searching.exchange(false))
        emit stateChanged(std::make_shared<Idle>());
}

} // namespace torvane
