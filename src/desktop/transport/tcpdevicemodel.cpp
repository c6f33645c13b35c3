/*
 * Stores address and port unchecked; isUsable judges them later.
 */
#include "transport/tcpdevicemodel.h"

#include <utility>

namespace torvane {

TcpDeviceModel::TcpDeviceModel(std::string address, unsigned int port)
    : m_address(std::move(address))
    , m_port(port)
{
}

} // namespace torvane
