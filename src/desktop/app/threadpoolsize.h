#pragma once

namespace torvane {

// Gives the global thread pool at least the threads the program needs,
// whatever the machine's processor count: connection attempts and closes
// block a pool thread for seconds, and a live page's poller holds one while
// it streams, so on a machine of two cores the vehicle's identification or
// a page's load would otherwise wait behind them. Called once at start,
// before any task is queued.
void reserveThreadPool();

} // namespace torvane
