/*
 * Passes each call on to an ElmScantool that it alone owns and returns the driver's result
 * unchanged, keeping no other state.
 */
#include "tvn/serialadapter.h"

#include <utility>

#include "obd/link/elmscantool.h"

namespace tvn {

SerialAdapter::SerialAdapter(std::shared_ptr<obd::IDataConnection> connection)
    : m_driver(std::make_unique<obd::ElmScantool>(std::move(connection)))
{
}

// Defined here because destroying the unique_ptr needs the full ElmScantool type, which the header
// merely declares.
SerialAdapter::~SerialAdapter() = default;

bool SerialAdapter::resetInterface()
{
    return m_driver->resetInterface();
}

bool SerialAdapter::identifyInterface()
{
    return m_driver->identifyInterface();
}

bool SerialAdapter::testConnectivity()
{
    return m_driver->testConnectivity();
}

bool SerialAdapter::setBaudRateSetTimeout(unsigned milliseconds)
{
    return m_driver->setBaudRateSetTimeout(milliseconds);
}

bool SerialAdapter::changeBaudRate(obd::BaudRate rate)
{
    return m_driver->changeBaudRate(rate);
}

bool SerialAdapter::handleBaudRateChange()
{
    return m_driver->handleBaudRateChange();
}

} // namespace tvn
