#pragma once

#include <memory>

#include "obd/link/idataconnection.h"
#include "tvn/ireadablebridge.h"
#include "tvn/iwritablebridge.h"
#include "tvn/tvnexport.h"

namespace tvn {

// Both ends of the byte pipe of one connection attempt, as a bus sees them.
class TVN_EXPORT IDuplexBridge : public IReadableBridge, public IWritableBridge {
public:
    ~IDuplexBridge() override;
    // False once the pipe was invalidated.
    virtual bool isValid() const = 0;
    // The OBD library's face of the pipe, sharing its ownership: a bus drives an
    // adapter driver of its own over it (the serial baud-rate search).
    virtual std::shared_ptr<obd::IDataConnection> getConnection() const = 0;
};

} // namespace tvn
