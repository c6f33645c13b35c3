#pragma once

#include <atomic>
#include <memory>

#include <QObject>

#include "pages/connection/bluetoothsearchitemviewmodel.h"
#include "transport/ibluetoothlistener.h"

namespace torvane {

class IBluetoothHci;
class IConnectionOptions;

// Drives the device discovery for the search dialog and stores the chosen
// device in the connection options. The discovery reports on a pool thread:
// the states it causes are emitted there and reach the view queued.
class BluetoothSearchViewModel : public QObject, public IBluetoothListener {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct Idle : ViewState {};
    struct Searching : ViewState {};
    // The computer cannot search (no Bluetooth, or it is off); Idle follows.
    struct Unavailable : ViewState {};
    struct Updated : ViewState {
        explicit Updated(std::shared_ptr<BluetoothSearchItemViewModel> item)
            : item(std::move(item))
        {
        }
        std::shared_ptr<BluetoothSearchItemViewModel> item;
    };

    BluetoothSearchViewModel(std::shared_ptr<IBluetoothHci> hci, std::shared_ptr<IConnectionOptions> options,
                             QObject* parent);
    // Detaches from the discovery (waits for a report in progress); a running
    // search goes on unheard.
    ~BluetoothSearchViewModel() override;

    // Searching when the discovery started; refused: logged, nothing emitted.
    void startSearch();
    // Stops and publishes Idle at once.
    void stopSearch();
    bool isSearching() const;
    // Stores the device with RFCOMM channel 1. item must not be null.
    void selectDevice(const std::shared_ptr<BluetoothSearchItemViewModel>& item);

    void onDeviceFound(const std::string& name, const std::string& address) override;
    void onSearchUnavailable() override;
    void onSearchFinished() override;

signals:
    void stateChanged(std::shared_ptr<BluetoothSearchViewModel::ViewState> state);

private:
    std::shared_ptr<IConnectionOptions> m_options;
    std::shared_ptr<IBluetoothHci> m_hci;
    std::atomic<bool> m_searching{false};
};

} // namespace torvane

Q_DECLARE_METATYPE(std::shared_ptr<torvane::BluetoothSearchViewModel::ViewState>)
