#pragma once

#include <cstdint>
#include <vector>

#include "tvn/tvnexport.h"

namespace tvn {

// What a bus read thread hands to the bridge: bytes received from the adapter.
class TVN_EXPORT IWritableBridge {
public:
    virtual ~IWritableBridge();
    // One chunk as it came from the adapter. One thread at a time.
    virtual void write(const std::vector<uint8_t>& bytes) = 0;
};

} // namespace tvn
