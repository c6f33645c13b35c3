#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "obd/obdexport.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

class Ecu;

// Stands between everything that talks to the vehicle and the adapter driver:
// holds the current device, lets exactly one exchange with it run at a time,
// keeps the ECUs found on the vehicle and runs their discovery.
class ObdProxy : public IObdProxy, public std::enable_shared_from_this<ObdProxy> {
public:
    ObdProxy();
    ~ObdProxy() override;
    ObdProxy(const ObdProxy&) = delete;
    ObdProxy& operator=(const ObdProxy&) = delete;

    void setDevice(std::shared_ptr<IDevice> device) override;
    bool detectEcus() override;
    bool isEnabled() override;
    std::vector<std::shared_ptr<IEcu>> ecus() override;
    std::shared_ptr<IEcu> firstEcu() override;
    std::shared_ptr<IEcu> ecu(EcuId id) override;
    TransactionResult execute(const std::string& command, std::string& reply, unsigned timeoutMs) override;
    TransactionResult execute(const std::vector<uint8_t>& request, std::map<unsigned, std::vector<uint8_t>>& responses,
                              unsigned timeoutMs) override;
    TransactionResult lateAnswer(const std::vector<uint8_t>& request,
                                 std::map<unsigned, std::vector<uint8_t>>& responses) override;
    float batteryVoltage() override;

    // Drops the ECUs. Each ECU holds the proxy, so the list must be emptied
    // for the proxy and its ECUs to be released; the connection manager does
    // it when a connection closes.
    void clearEcus();

private:
    bool discoverEcus();
    std::vector<EcuId> requestEcuIds(const std::vector<uint8_t>& request, unsigned timeoutMs);

    std::shared_ptr<IDevice> m_device;
    std::vector<std::shared_ptr<Ecu>> m_ecus;
    // Orders every use of the device: one exchange at a time.
    std::shared_mutex m_lock;
    // Guards the ECU list alone; never held while another lock is taken.
    std::mutex m_ecuLock;
};

namespace ObdProxyBuilder {

// A new proxy, owned by a shared pointer (its ECUs share it).
OBD_EXPORT std::shared_ptr<IObdProxy> createObdProxy();

} // namespace ObdProxyBuilder

// An id byte as "$" and two upper-case hexadecimal digits ($0C).
OBD_EXPORT std::string OidToString(uint8_t id);

} // namespace obd
