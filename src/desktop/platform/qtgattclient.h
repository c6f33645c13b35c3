#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transport/posix/igattclient.h"

class QObject;
class QThread;

namespace torvane {

// The GATT client on BlueZ through Qt Bluetooth. Qt Bluetooth needs an event
// loop, so every step runs on one process-wide backend thread (started by the
// first step, stopped by stopBackend) while the caller waits for it within
// a bound; notifications are handed to the listener on that thread.
class QtGattClient : public IGattClient {
public:
    // Bound of the steps that have none of their own (discovery, descriptors,
    // disconnect).
    static constexpr std::chrono::milliseconds STEP_TIMEOUT{15000};

    QtGattClient();
    ~QtGattClient() override;

    bool available() override;
    void setListener(IGattListener* listener) override;
    bool connectDevice(const std::string& address, std::chrono::milliseconds timeout) override;
    bool findService(const std::string& serviceUuid, std::vector<GattCharacteristic>& characteristics) override;
    GattNotifyResult enableNotifications(int characteristic) override;
    bool disableNotifications(int characteristic) override;
    bool writeValue(int characteristic, const std::vector<uint8_t>& value, std::chrono::milliseconds timeout) override;
    int mtu() override;
    bool disconnectDevice() override;
    std::string errorText() override;

    // Stops the backend thread (the Bluetooth stack's shutdown).
    static void stopBackend();

    // Tests: the backend thread (started when needed), and a shorter bound
    // for the steps that have none of their own (0 or less restores it).
    static QThread* backendThreadForTesting();
    static void setStepTimeoutForTesting(std::chrono::milliseconds timeout);

    class Step;
    struct Link;

private:
    // Runs body on the backend thread and waits for its step to finish;
    // returns the step's result, or fails with "Operation timed out".
    int run(const std::function<void(const std::shared_ptr<Step>&)>& body, std::chrono::milliseconds timeout,
            int timedOut);
    // The object the steps run in, on the backend thread (started here).
    QObject* context();
    // Drops the link on the backend thread and waits for it.
    void dropLinkAndWait();

    std::mutex m_contextLock;
    // What the backend thread works on. Queued steps and signal handlers hold
    // it, never the client: after a step's time-out they may run when the
    // client is gone.
    const std::shared_ptr<Link> m_link;
    std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
