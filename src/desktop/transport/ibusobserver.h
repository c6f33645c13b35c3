#pragma once

namespace torvane {

// Hears that a bus lost its link. Called on a bus worker thread, at most
// once per thread; it must not close the bus (that joins the caller).
class IBusObserver {
public:
    virtual ~IBusObserver() = default;
    virtual void onConnectionLost() = 0;
};

} // namespace torvane
