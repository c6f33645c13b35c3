#pragma once

#include <cstdint>
#include <string>

namespace torvane {

// The GATT layout of a Bluetooth LE adapter family: one service, the
// characteristic the program writes to (RX, the adapter's receive side) and
// the one it subscribes to (TX). UUIDs in lower-case text form.

// A family whose characteristics have 128-bit UUIDs.
struct BleLongDeviceDescriptor {
    std::string service;
    std::string rx;
    std::string tx;
};

// A family whose characteristics have 16-bit ids.
struct BleShortDeviceDescriptor {
    std::string service;
    uint16_t rx = 0;
    uint16_t tx = 0;
};

// Kiwi 3.
inline BleLongDeviceDescriptor kiwiDeviceDescriptor()
{
    return {"e47c8027-cca1-4e3b-981f-bdc47abeb5b5", "1cce1ea8-bd34-4813-a00a-c76e028fadcb",
            "cacc07ff-ffff-4c48-8fae-a9ef71b75e26"};
}

// OBDLink CX.
inline BleShortDeviceDescriptor obdLinkCxDeviceDescriptor()
{
    return {"0000fff0-0000-1000-8000-00805f9b34fb", 0xFFF2, 0xFFF1};
}

} // namespace torvane
