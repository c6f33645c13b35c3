#pragma once

#include <string>

namespace torvane {

// Why a connection attempt failed; an empty std::shared_ptr<ConnectionFailure>
// means success. Readers tell the kinds apart by their dynamic type.
class ConnectionFailure {
public:
    virtual ~ConnectionFailure() = default;
};

// The attempt was not started: a connection exists already, or no bus could
// be built from the settings.
class ConditionFailure : public ConnectionFailure {};

// The bus did not open, or opened and was invalidated before the bridge
// could be connected.
//   kind 0: host down or refused (text: the bus's error)
//   kind 1: any other failure (text: the bus's error; empty when the bridge
//           was already invalid after the bus opened)
//   kind 2: the worker threads did not start (empty text)
//   kind 3: the socket or port could not be created (text: the bus's error)
class BusConnectionFailure : public ConnectionFailure {
public:
    BusConnectionFailure(int kind, std::string text)
        : kind(kind)
        , text(std::move(text))
    {
    }
    const int kind;
    const std::string text;
};

// The bus was open but the OBD library did not connect through the bridge:
// reason 0 the adapter was not initialised, 1 it was but no vehicle
// protocol was found or the control units were not set up.
class BridgeConnectionFailure : public ConnectionFailure {
public:
    explicit BridgeConnectionFailure(int reason)
        : reason(reason)
    {
    }
    const int reason;
};

// The connection was closed while the attempt ran.
class CanceledConnectionFailure : public ConnectionFailure {};

// The link broke while the OBD library was connecting.
class LostConnectionFailure : public ConnectionFailure {};

} // namespace torvane
