/*
 * Fills in the const fields of a port's settings, which the initializer lists set once and nothing
 * changes later.
 */
#include "transport/serialdevicemodel.h"

#include <utility>

namespace torvane {

SerialDeviceModel::SerialDeviceModel(std::string device, std::string description)
    : m_device(std::move(device))
    , m_autoBaudrate(true)
    , m_baudrate(9600)
    , m_initialBaudrate(0)
    , m_description(std::move(description))
{
}

// Takes both rates as given; no range is checked here.
SerialDeviceModel::SerialDeviceModel(std::string device, int baudrate, int initialBaudrate, std::string description)
    : m_device(std::move(device))
    , m_autoBaudrate(false)
    , m_baudrate(baudrate)
    , m_initialBaudrate(initialBaudrate)
    , m_description(std::move(description))
{
}

} // namespace torvane
