/*
 * Takes over the name and address by move; the constant members then stay fixed.
 */
#include "transport/bluetoothdevicemodel.h"

#include <utility>

namespace torvane {

BluetoothDeviceModel::BluetoothDeviceModel(std::string name, std::string address, int port)
    : m_name(std::move(name))
    , m_address(std::move(address))
    , m_port(port)
{
}

} // namespace torvane
