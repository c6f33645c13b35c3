#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include <termios.h>

#include "transport/iserialbus.h"
#include "transport/serialdevicemodel.h"
#include "transport/socketbus.h"

namespace torvane {

// The transport to an adapter on a serial port: a USB converter's
// /dev/ttyUSB0 or /dev/ttyACM0, a bound /dev/rfcomm0, a real /dev/ttyS0 or
// a pseudo-terminal. The port is held exclusively, runs raw 8N1 at the
// chosen speed without software flow control, and gets its own settings
// back when the bus closes. Reads wait 500 ms and take at most 256 bytes;
// writes wait 250 ms for the port to take each chunk. configure runs the
// baud-rate search, which changes the speed through ISerialBus while the
// worker threads run.
class SerialBus : public SocketBus, public ISerialBus {
public:
    static constexpr int READ_TIMEOUT_MS = 500;
    static constexpr int WRITE_TIMEOUT_MS = 250;
    static constexpr std::size_t READ_CHUNK = 256;

    explicit SerialBus(std::shared_ptr<SerialDeviceModel> device);
    ~SerialBus() override;

    bool needsAdapterReset() override { return false; }
    std::string lastError() override;
    int read(std::vector<uint8_t>& out) override;
    int write(const std::vector<uint8_t>& data, std::size_t& written) override;

    // ISerialBus (the opening thread, while the worker threads run)
    bool setBaudRate(int rate) override;
    int baudRate() override { return m_baudRate.load(); }

    // The device path of a port name: a name without a leading '/' is taken
    // below /dev ("ttyUSB0" -> "/dev/ttyUSB0").
    static std::string devicePath(const std::string& port);
    // True for the rates the port can be set to (the standard termios rates
    // from 1200 bit/s up).
    static bool isSupportedRate(int rate);
    // The text of a failed open. For EACCES on a device whose group may read
    // and write it, the text names that group and the cure.
    static std::string openErrorText(int error, const std::string& path, const std::string& group);

protected:
    int connect() override;
    void disconnect() override;
    bool configure(tvn::IDuplexBridge* bridge) override;

private:
    void setError(const std::string& text);
    // Closes the port without restoring its settings (a connect that failed
    // before it changed them, or after they were restored).
    void releasePort();
    int failConnect(int result, const std::string& text);

    const std::shared_ptr<SerialDeviceModel> m_device;
    std::atomic<int> m_baudRate;
    // The port; -1 when closed. Written by connect and disconnect, which
    // never run while the worker threads use it.
    int m_fd = -1;
    bool m_exclusive = false;  // TIOCEXCL set by this bus
    std::mutex m_settingsLock; // the working settings, changed by setBaudRate
    termios m_saved{};
    termios m_working{};
    std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
