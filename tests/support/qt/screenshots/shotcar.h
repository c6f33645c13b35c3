#pragma once

#include <cstdint>
#include <memory>

#include "pagetestcontroller.h"
#include "servers.h"

namespace torvane::test {

// The program's services and one simulated car (petrol_can on 127.0.0.1) for
// every shot of the run. The OBD library's connection is one per process, so
// the shots take turns on this one: a shot that needs the car connected calls
// connect(), one that needs it closed calls pointAt(). Never destroyed: the
// process ends with the shots.
struct ShotCar {
    static ShotCar& get();

    // Closes the connection and aims the TCP settings at the port.
    void pointAt(uint16_t port);
    // Connects to the simulator unless connected; false when it failed.
    bool connect();

    std::shared_ptr<PageTestController> services;
    elmsim::TcpServer server;
    // A port nothing listens on: a refused connection. The socket holding it
    // stays open with the process.
    uint16_t closedPort = 0;
    int closedSocket = -1;

private:
    ShotCar();
};

} // namespace torvane::test
