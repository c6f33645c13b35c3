#pragma once

namespace torvane {

// Result of IMessageBus::open (and of a socket bus's connect step).
enum BusOpenResult : int {
    BUS_OPEN_OK = 0,
    BUS_OPEN_FAILED = 1,
    BUS_OPEN_HOST_DOWN = 2,
    BUS_OPEN_REFUSED = 3,
    BUS_OPEN_THREADS_NOT_STARTED = 4,
    BUS_OPEN_NOT_CREATED = 5,
};

// Result of IReadableBus::read. Any other value counts as BUS_READ_NOTHING.
enum BusReadResult : int {
    BUS_READ_DATA = 0,
    BUS_READ_ERROR = 1,
    BUS_READ_CLOSED = 2,
    BUS_READ_NOTHING = 3,
};

// Result of IWritableBus::write.
enum BusWriteResult : int {
    BUS_WRITE_OK = 0,
    BUS_WRITE_ERROR = 1,
    BUS_WRITE_TIMEOUT = 2,
};

} // namespace torvane
