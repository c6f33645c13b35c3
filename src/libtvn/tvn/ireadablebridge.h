#pragma once

#include <cstdint>
#include <vector>

#include "tvn/tvnexport.h"

namespace tvn {

// What a bus write thread takes from the bridge: the bytes the OBD library
// wants sent to the adapter.
class TVN_EXPORT IReadableBridge {
public:
    virtual ~IReadableBridge();
    // Waits at most 100 ms for bytes to send and moves all of them into `out`,
    // replacing what it held. True when bytes arrived; false (and `out` empty)
    // when none did.
    virtual bool read(std::vector<uint8_t>& out) = 0;
    // True once the OBD library gave the link up (the adapter no longer keeps
    // to the dialogue): the bus then reports the link lost, as when it broke.
    virtual bool isGivenUp() const { return false; }
};

} // namespace tvn
