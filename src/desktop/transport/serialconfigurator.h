#pragma once

#include <memory>

#include "transport/iserialbus.h"
#include "transport/serialdevicemodel.h"

namespace obd {
class IDataConnection;
} // namespace obd

namespace tvn {
class SerialAdapter;
} // namespace tvn

namespace torvane {

// Finds the speed at which the adapter on a serial port answers and, where
// the adapter can, raises it, before the OBD library takes over the link.
// Runs on the opening thread inside the serial bus's configure step: its
// own adapter driver talks through the bus's running read and write threads,
// and the port's speed changes through ISerialBus meanwhile.
class SerialConfigurator {
public:
    SerialConfigurator(std::shared_ptr<obd::IDataConnection> connection, std::shared_ptr<SerialDeviceModel> device,
                       ISerialBus* bus);
    ~SerialConfigurator();
    SerialConfigurator(const SerialConfigurator&) = delete;
    SerialConfigurator& operator=(const SerialConfigurator&) = delete;

    // True when the link is usable at a known speed. Automatic: probe the
    // rates from 9600 up, then raise. Manual with an initial rate: reset at
    // the initial rate and change to the manual one. Manual: reset.
    bool configure();

private:
    bool configureAutomatically();
    bool probeBaudRate();
    bool raiseBaudRate();
    bool changeBaudRate(unsigned rate);

    std::unique_ptr<tvn::SerialAdapter> m_adapter;
    std::shared_ptr<SerialDeviceModel> m_device;
    ISerialBus* m_bus;
};

} // namespace torvane
