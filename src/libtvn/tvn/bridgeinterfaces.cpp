#include "tvn/iduplexbridge.h"
#include "tvn/ireadablebridge.h"
#include "tvn/iwritablebridge.h"

namespace tvn {

// Out of line, so that the interfaces' type information lives in the library.
IReadableBridge::~IReadableBridge() = default;
IWritableBridge::~IWritableBridge() = default;
IDuplexBridge::~IDuplexBridge() = default;

} // namespace tvn
