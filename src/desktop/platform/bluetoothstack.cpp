/*
 * Gives the program its Bluetooth services on Linux: a check for a running adapter, the discovery
 * object and the making of buses. The stack and the discovery object are each created on first use
 * and then shared by the whole process, while createBus hands the factory a way to build a low
 * energy bus with its own GATT client. shutdown stops the backend thread behind those clients. The
 * test switch and counter live in atomics outside the object.
 */
#include "platform/bluetoothstack.h"

#include <atomic>
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>

#include "common/tracelogger.h"
#include "platform/msbluetoothhci.h"
#include "platform/qtgattclient.h"
#include "transport/posix/blebus.h"
#include "transport/posix/bluetoothbusfactory.h"

namespace torvane {

namespace {

std::atomic<bool> s_failInitialize{false};
std::atomic<int> s_shutdowns{0};

} // namespace

IBluetoothStack* BluetoothStack::instance()
{
    static BluetoothStack stack;
    return &stack;
}

bool BluetoothStack::radioPresent()
{
    // A raw HCI socket is enough to ask the kernel for its adapter list; no adapter is opened or
    // connected to.
    const int fd = ::socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI);
    if (fd < 0)
        return false; // no Bluetooth in this kernel
    // hci_dev_list_req followed by room for every adapter.
    alignas(hci_dev_list_req) unsigned char buffer[sizeof(hci_dev_list_req) + HCI_MAX_DEV * sizeof(hci_dev_req)]{};
    // The request ends in an array without a size of its own, so it is laid over a buffer that has
    // room for HCI_MAX_DEV entries.
    auto* request = reinterpret_cast<hci_dev_list_req*>(buffer);
    // dev_num works both ways: going in it tells the kernel how many entries fit, coming back it
    // holds how many were filled.
    request->dev_num = HCI_MAX_DEV;
    bool up = false;
    if (::ioctl(fd, HCIGETDEVLIST, request) == 0) {
        // HCI_UP is a bit number, hence the shift. An adapter that exists but is powered down does
        // not count, so with two adapters, one down and one up, the result is true. A failed ioctl
        // leaves it false.
        for (int i = 0; i < request->dev_num && i < HCI_MAX_DEV; ++i)
            up = up || (request->dev_req[i].dev_opt & (1u << HCI_UP)) != 0;
    }
    ::close(fd);
    return up;
}

bool BluetoothStack::initialize()
{
    // Linux has no socket layer to start; the radio check only informs.
    const bool result = !s_failInitialize.load();
    LOG_INFO << "Bluetooth stack supported: " << (radioPresent() ? "yes" : "no");
    return result;
}

void BluetoothStack::shutdown()
{
    // The LE buses' backend thread, when one was started.
    QtGattClient::stopBackend();
    ++s_shutdowns;
}

std::shared_ptr<IBluetoothHci> BluetoothStack::hci()
{
    // The static keeps one reference itself, so the object outlives callers that drop theirs and
    // every call returns the same one.
    static const std::shared_ptr<IBluetoothHci> discovery = std::make_shared<MsBluetoothHci>();
    return discovery;
}

std::shared_ptr<IMessageBus> BluetoothStack::createBus(std::string name, std::string address, int port)
{
    // The factory receives the lambda rather than a finished bus, so a GATT client is made only if
    // the lambda is called, and each call makes a new one.
    return createBluetoothBus(name, address, port,
                              [](std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
                                 std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor,
                                 const std::string& leAddress) -> std::shared_ptr<IMessageBus> {
                                  return std::make_shared<BleBus>(std::move(longDescriptor), std::move(shortDescriptor),
                                                                  leAddress, std::make_shared<QtGattClient>());
                              });
}

bool BluetoothStack::needsEventPolling(const std::shared_ptr<IMessageBus>&)
{
    // The answer is the same whatever bus is passed, null included, since the argument is not
    // looked at.
    return false;
}

void BluetoothStack::setFailInitializeForTesting(bool fail)
{
    s_failInitialize = fail;
}

int BluetoothStack::shutdownCountForTesting()
{
    return s_shutdowns.load();
}

} // namespace torvane
