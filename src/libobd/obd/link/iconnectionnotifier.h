#pragma once

namespace obd {

// One of the library's own parts that must hear when the vehicle connection
// opens and closes.
class IConnectionNotifierListener {
public:
    virtual ~IConnectionNotifierListener() = default;
    virtual void onConnectionOpened() = 0;
    virtual void onConnectionClosed() = 0;
};

// Tells its listeners, rank by rank (0, 1, then 2), when the connection opens
// and closes.
class IConnectionNotifier {
public:
    virtual ~IConnectionNotifier() = default;
    virtual bool isConnected() = 0;
    // Orders other than 0, 1 and 2 are ignored.
    virtual void addListener(int order, IConnectionNotifierListener* listener) = 0;
    // Removes every occurrence of the listener from that rank.
    virtual void removeListener(int order, IConnectionNotifierListener* listener) = 0;
};

} // namespace obd
