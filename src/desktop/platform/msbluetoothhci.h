#pragma once

#include <QFuture>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "transport/ibluetoothhci.h"

namespace torvane {

// Bluetooth device discovery through BlueZ on the system D-Bus ("org.bluez").
// A search is one task on the global thread pool: it reports the paired
// devices, then runs a discovery on the first adapter for a fixed window and
// reports each device that appears or whose name becomes known ("Unknown"
// while nameless), then onSearchFinished (after onSearchUnavailable when
// no adapter could run the discovery). Reports go to the listener under
// the listener mutex, and only while no stop was asked for.
class MsBluetoothHci : public IBluetoothHci {
public:
    static constexpr std::chrono::milliseconds INQUIRY_WINDOW{10000};
    static constexpr std::chrono::milliseconds POLL_INTERVAL{500};

    MsBluetoothHci();
    // Stops a running search and waits for its task.
    ~MsBluetoothHci() override;
    MsBluetoothHci(const MsBluetoothHci&) = delete;
    MsBluetoothHci& operator=(const MsBluetoothHci&) = delete;

    void setListener(IBluetoothListener* listener) override;
    bool startSearch() override;
    void stopSearch() override;

    // Shortens the discovery window (tests).
    void setInquiryWindow(std::chrono::milliseconds window) { m_window = window; }
    // Whether the search task is running.
    bool isSearching() const { return m_task.isRunning(); }

private:
    void search();
    void reportKnownDevices();
    // False when no adapter could run the discovery.
    bool runInquiry();
    void report(const std::function<void(IBluetoothListener*)>& call);

    IBluetoothListener* m_listener = nullptr;
    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    QFuture<void> m_task;
    std::atomic<std::chrono::milliseconds> m_window{INQUIRY_WINDOW};
};

} // namespace torvane
