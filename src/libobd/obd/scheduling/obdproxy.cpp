/*
 * Passes commands and requests to the current device one at a time and keeps the list of ECUs
 * found on the vehicle. For detection, detectEcus empties the old list, discoverEcus sends a
 * request through execute and builds one Ecu for each id that answered, and the ECUs are then
 * initialised from a copy of the list. The device is used under m_lock and the list under
 * m_ecuLock. setDevice has to come first, since without an enabled device exchanges fail and no
 * ECU is found.
 */
#include "obd/scheduling/obdproxy.h"

#include <cstdio>
#include <exception>

#include "common/tracelogger.h"
#include "obd/ecus/ecu.h"
#include "obd/link/idevice.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/fueltrim.h"

namespace obd {

namespace {

constexpr unsigned DISCOVERY_TIMEOUT_MS = 5000;

} // namespace

ObdProxy::ObdProxy() = default;

ObdProxy::~ObdProxy() = default;

void ObdProxy::setDevice(std::shared_ptr<IDevice> device)
{
    // The exclusive lock waits for a running exchange to end, so the device is not replaced in the
    // middle of one.
    std::unique_lock lock(m_lock);
    m_device = std::move(device);
}

bool ObdProxy::isEnabled()
{
    std::shared_lock lock(m_lock);
    return m_device && m_device->isEnabled();
}

TransactionResult ObdProxy::execute(const std::string& command, std::string& reply, unsigned timeoutMs)
{
    // The enabled check and the exchange share one lock, so setDevice cannot swap the device
    // between them.
    std::unique_lock lock(m_lock);
    if (!m_device || !m_device->isEnabled()) {
        return TR_FAILURE;
    }
    return m_device->execute(command, reply, timeoutMs);
}

TransactionResult ObdProxy::execute(const std::vector<uint8_t>& request,
                                    std::map<unsigned, std::vector<uint8_t>>& responses, unsigned timeoutMs)
{
    std::unique_lock lock(m_lock);
    if (!m_device || !m_device->isEnabled()) {
        return TR_FAILURE;
    }
    return m_device->execute(request, responses, timeoutMs);
}

TransactionResult ObdProxy::lateAnswer(const std::vector<uint8_t>& request,
                                       std::map<unsigned, std::vector<uint8_t>>& responses)
{
    std::unique_lock lock(m_lock);
    if (!m_device || !m_device->isEnabled()) {
        return TR_FAILURE;
    }
    return m_device->lateAnswer(request, responses);
}

float ObdProxy::batteryVoltage()
{
    std::unique_lock lock(m_lock);
    float volts = 0.0f;
    if (m_device && m_device->isEnabled()) {
        // The negated comparison also catches NaN. With no enabled device the result is 0.0 and
        // nothing is logged.
        if (!m_device->batteryVoltage(volts) || !(volts > 0.0f)) {
            LOG_ERROR << "Failed to get battery voltage";
        }
    }
    return volts;
}

std::vector<std::shared_ptr<IEcu>> ObdProxy::ecus()
{
    std::lock_guard lock(m_ecuLock);
    // The caller gets its own shared pointers, so its ECUs stay alive even if clearEcus runs
    // meanwhile.
    return {m_ecus.begin(), m_ecus.end()};
}

std::shared_ptr<IEcu> ObdProxy::firstEcu()
{
    std::lock_guard lock(m_ecuLock);
    return m_ecus.empty() ? nullptr : m_ecus.front();
}

std::shared_ptr<IEcu> ObdProxy::ecu(EcuId id)
{
    std::lock_guard lock(m_ecuLock);
    for (const auto& ecu : m_ecus) {
        if (ecu->id() == id) {
            return ecu;
        }
    }
    return nullptr;
}

void ObdProxy::clearEcus()
{
    std::vector<std::shared_ptr<Ecu>> dropped;
    {
        std::lock_guard lock(m_ecuLock);
        dropped.swap(m_ecus);
    }
    // The ECUs are released here, outside the list's lock.
}

bool ObdProxy::detectEcus()
{
    // A new vehicle does not inherit the previous one's fuel-trim layout, nor
    // the sample history of the computed parameters.
    FuelTrim::resetByteBInUse();
    ResetComputedParameters();
    clearEcus();
    if (!discoverEcus()) {
        return false;
    }
    std::vector<std::shared_ptr<Ecu>> found;
    {
        std::lock_guard lock(m_ecuLock);
        // init runs on this copy with neither lock held, so an ECU may call back into the proxy
        // without blocking on a lock its own thread holds.
        found = m_ecus;
    }
    if (found.empty()) {
        return false;
    }
    // Only the first ECU's init decides the outcome; the results of the others are ignored. With
    // three ECUs they receive the indexes 0, 1 and 2.
    if (!found.front()->init(0)) {
        return false;
    }
    for (std::size_t index = 1; index < found.size(); ++index) {
        found[index]->init(static_cast<unsigned>(index));
    }
    return isEnabled();
}

bool ObdProxy::discoverEcus()
{
    LOG_INFO << "Try to detect EDS ECUs";
    const std::vector<EcuId> ids = requestEcuIds({0x01, 0x00}, DISCOVERY_TIMEOUT_MS);
    if (ids.empty()) {
        // Vehicles that speak only UDS are probed, but not taken on.
        LOG_INFO << "Try to detect UDS ECUs";
        requestEcuIds({0x22, 0xF8, 0x02}, DISCOVERY_TIMEOUT_MS);
        return false;
    }

    // Taken only after requestEcuIds has returned: execute locks m_lock itself, and a shared_mutex
    // cannot be locked twice by one thread. The device may have changed in between, hence the new
    // check.
    std::shared_lock lock(m_lock);
    if (!m_device || !m_device->isEnabled()) {
        LOG_FATAL << "Failed to detect ECUs, device not enabled";
        return false;
    }
    const TransportProtocol protocol = m_device->getTransportProtocol();
    const std::string description = m_device->getTransportProtocolDescription();
    // Requires that a shared pointer already owns the proxy, as createObdProxy ensures; otherwise
    // this call throws.
    const std::shared_ptr<IObdProxy> self = shared_from_this();
    std::vector<std::shared_ptr<Ecu>> found;
    for (EcuId id : ids) {
        found.push_back(std::make_shared<Ecu>(id, DP_OBD, protocol, description, self));
    }
    std::lock_guard listLock(m_ecuLock);
    m_ecus = std::move(found);
    return true;
}

std::vector<EcuId> ObdProxy::requestEcuIds(const std::vector<uint8_t>& request, unsigned timeoutMs)
{
    std::map<unsigned, std::vector<uint8_t>> responses;
    TransactionResult result = TR_FAILURE;
    try {
        result = execute(request, responses, timeoutMs);
    } catch (const std::exception& e) {
        LOG_FATAL << "Failed to detect ECUs: " << e.what();
        return {};
    } catch (...) {
        LOG_FATAL << "Failed to detect ECUs";
        return {};
    }
    if (result != TR_SUCCESS) {
        LOG_FATAL << "Failed to detect ECUs, invalid status " << static_cast<int>(result);
        return {};
    }
    if (responses.empty()) {
        LOG_FATAL << "Failed to detect ECUs, empty response";
        return {};
    }
    std::vector<EcuId> ids;
    // The map is sorted by id, so answers from 0x7E9 and 0x7E8 give 0x7E8 first, and that one
    // becomes firstEcu().
    for (const auto& [id, answer] : responses) {
        ids.push_back(id);
    }
    return ids;
}

namespace ObdProxyBuilder {

std::shared_ptr<IObdProxy> createObdProxy()
{
    return std::make_shared<ObdProxy>();
}

} // namespace ObdProxyBuilder

std::string OidToString(uint8_t id)
{
    // Room for "$", two digits and the terminating null; a byte never needs more than two digits,
    // so 0xFF gives "$FF" uncut.
    char text[4];
    std::snprintf(text, sizeof text, "$%02X", static_cast<unsigned>(id));
    return text;
}

} // namespace obd
