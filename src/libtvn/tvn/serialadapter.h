#pragma once

#include <memory>

#include "obd/link/baudrate.h"
#include "tvn/tvnexport.h"

namespace obd {
class ElmScantool;
class IDataConnection;
} // namespace obd

namespace tvn {

// The adapter driver as the serial port's baud-rate search drives it, before
// the OBD library's connection manager takes over the link: the set-up and
// speed operations of its own driver over the connection's byte pipe, and
// nothing else of it. Each call blocks in the driver's timed receives.
class TVN_EXPORT SerialAdapter {
public:
    // Makes the driver over the pipe (it sets the pipe's delimiter to the
    // adapter's prompt); sends nothing, and neither does destroying it.
    explicit SerialAdapter(std::shared_ptr<obd::IDataConnection> connection);
    ~SerialAdapter();
    SerialAdapter(const SerialAdapter&) = delete;
    SerialAdapter& operator=(const SerialAdapter&) = delete;

    bool resetInterface();
    bool identifyInterface();
    bool testConnectivity();
    // The window the adapter leaves for a speed change (ATBRT).
    bool setBaudRateSetTimeout(unsigned milliseconds);
    // Asks the adapter to switch; it answers at the old speed.
    bool changeBaudRate(obd::BaudRate rate);
    // Reads the adapter's greeting at the new speed and confirms it.
    bool handleBaudRateChange();

private:
    std::unique_ptr<obd::ElmScantool> m_driver;
};

} // namespace tvn
