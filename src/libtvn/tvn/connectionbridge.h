#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "obd/link/databridge.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/services/iconnectionmanager.h"
#include "tvn/iduplexbridge.h"
#include "tvn/tvnexport.h"

namespace tvn {

// Joins the program's bus to the OBD library for one connection attempt. It
// makes the byte pipe, hands it the connection manager's loggers and registers
// the program's phase listener; the bus threads loop on read and write, and
// connect runs the library's opening on the caller's thread.
//
// The bridge has no lock of its own: the pipe and the connection manager
// guard themselves. Its owner stops the bus threads before destroying it, and
// disconnects or invalidates first: destruction only unregisters the listener
// and the loggers. Not copyable: a copy's destruction would unregister them
// under the original's feet.
class TVN_EXPORT ConnectionBridge : public IDuplexBridge {
public:
    // `listener` is not owned and must outlive the bridge.
    ConnectionBridge(std::shared_ptr<obd::IConnectionManager> manager, obd::IConnectionPhaseListener* listener);
    ~ConnectionBridge() override;
    ConnectionBridge(const ConnectionBridge&) = delete;
    ConnectionBridge& operator=(const ConnectionBridge&) = delete;

    // Opens the library side over this bridge's pipe and returns when it is
    // done: the listener hears phases 3 and 4 from inside this call. `protocol`
    // 0 detects the vehicle protocol; `restore` resets the adapter to its
    // defaults first. False when the opening failed; nothing is undone.
    bool connect(obd::DataLinkProtocol protocol, bool restore);
    // Closes the library side.
    void disconnect();
    // Marks the pipe invalid; true only for the call that did it.
    bool invalidate();

    bool isValid() const override;
    std::shared_ptr<obd::IDataConnection> getConnection() const override;
    bool read(std::vector<uint8_t>& out) override;
    bool isGivenUp() const override;
    void write(const std::vector<uint8_t>& bytes) override;

private:
    std::shared_ptr<obd::IConnectionManager> m_manager;
    obd::IConnectionPhaseListener* m_listener;
    std::shared_ptr<obd::DataBridge> m_pipe;
};

} // namespace tvn
