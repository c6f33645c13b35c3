#include "transport/serialconfigurator.h"

#include <utility>

#include "common/tracelogger.h"
#include "obd/link/baudrate.h"
#include "tvn/serialadapter.h"

namespace torvane {

namespace {

vantrel::NullDebugStream configuratorDebug;

constexpr obd::BaudRate PROBE_RATES[] = {obd::BAUD_9600, obd::BAUD_19200, obd::BAUD_38400, obd::BAUD_57600,
                                         obd::BAUD_115200};
constexpr obd::BaudRate RAISE_RATES[] = {obd::BAUD_115200, obd::BAUD_57600, obd::BAUD_38400, obd::BAUD_19200,
                                         obd::BAUD_9600};

// The adapter's window of a speed change (ATBRT): after its "OK" it waits
// this long for us to switch, sends its identity at the new rate and then
// waits as long again for our confirming CR. The driver reads the identity
// for up to 500 ms and then 200 ms more before it confirms, so the window
// must end well after those 200 ms (a 200 ms window closes just before the
// CR arrives, and the raise never holds) and must open well within the
// 500 ms. 350 ms leaves 150 ms to spare on either side.
constexpr unsigned BAUD_RATE_SET_TIMEOUT_MS = 350;

} // namespace

SerialConfigurator::SerialConfigurator(std::shared_ptr<obd::IDataConnection> connection,
                                       std::shared_ptr<SerialDeviceModel> device, ISerialBus* bus)
    : m_adapter(std::make_unique<tvn::SerialAdapter>(std::move(connection)))
    , m_device(std::move(device))
    , m_bus(bus)
{
}

SerialConfigurator::~SerialConfigurator() = default;

bool SerialConfigurator::configure()
{
    if (m_device->autoBaudrate()) {
        configuratorDebug << "Try to find baudrate automatically";
        return configureAutomatically();
    }
    const int initial = m_device->initialBaudrate();
    const int manual = m_device->baudrate();
    if (initial != 0 && initial != manual) {
        configuratorDebug << "Try to use initial baudate";
        m_bus->setBaudRate(initial);
        if (!m_adapter->resetInterface()) {
            LOG_ERROR << "Failed to reset interface";
            return false;
        }
        if (!m_adapter->identifyInterface()) {
            LOG_ERROR << "Failed to identify interface";
            return false;
        }
        m_adapter->setBaudRateSetTimeout(BAUD_RATE_SET_TIMEOUT_MS);
        return changeBaudRate(static_cast<unsigned>(manual));
    }
    configuratorDebug << "Try to use manually set baudrate";
    if (!m_adapter->resetInterface()) {
        LOG_ERROR << "Failed to reset interface";
        return false;
    }
    return true;
}

bool SerialConfigurator::configureAutomatically()
{
    if (!probeBaudRate()) {
        LOG_ERROR << "Failed to find initial baud rate";
        return false;
    }
    if (!m_adapter->resetInterface()) {
        LOG_ERROR << "Failed to reset interface";
        if (!probeBaudRate()) {
            LOG_ERROR << "Failed to find initial baud rate";
            return false;
        }
    }
    if (!m_adapter->identifyInterface()) {
        // The link works at the probed speed; no raise is tried.
        LOG_ERROR << "Failed to identify interface";
        return true;
    }
    return raiseBaudRate();
}

bool SerialConfigurator::probeBaudRate()
{
    for (const obd::BaudRate rate : PROBE_RATES) {
        configuratorDebug << "Trying next " << rate << " bps";
        if (!m_bus->setBaudRate(rate)) {
            LOG_ERROR << "Failed to set baud rate to bus";
            continue;
        }
        if (m_adapter->testConnectivity()) {
            configuratorDebug << "Found working baudrate: " << rate << " bps";
            return true;
        }
    }
    return false;
}

bool SerialConfigurator::raiseBaudRate()
{
    if (m_bus->baudRate() >= obd::BAUD_115200)
        return true;
    m_adapter->setBaudRateSetTimeout(BAUD_RATE_SET_TIMEOUT_MS);
    for (const obd::BaudRate rate : RAISE_RATES) {
        if (m_bus->baudRate() >= rate)
            continue;
        configuratorDebug << "Trying to increase baud rate to " << rate << " bps";
        if (changeBaudRate(static_cast<unsigned>(rate))) {
            configuratorDebug << "Baud rate changed to " << rate;
            break;
        }
    }
    return true;
}

bool SerialConfigurator::changeBaudRate(unsigned rate)
{
    if (!m_adapter->changeBaudRate(static_cast<obd::BaudRate>(rate))) {
        LOG_ERROR << "Failed to change baud rate. Using the old one.";
        return false;
    }
    const int old = m_bus->baudRate();
    if (!m_bus->setBaudRate(static_cast<int>(rate))) {
        LOG_ERROR << "Failed to set baud rate to bus";
        return false;
    }
    if (m_adapter->handleBaudRateChange())
        return true;
    LOG_ERROR << "Failed to handle baud rate change. Reverting back to " << static_cast<unsigned>(old);
    if (!m_bus->setBaudRate(old))
        LOG_ERROR << "Failed to set baud rate to bus";
    return false;
}

} // namespace torvane
