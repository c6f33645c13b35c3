#pragma once

#include <atomic>
#include <memory>

#include "common/eventproducer.h"
#include "obd/ecus/iecumanager.h"
#include "obd/framework/unitsystem.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/torvanesettings.h"

namespace obd {

// What every service takes from the facade: the ECU manager, the typed
// settings and the connection service, with the unit system kept current
// from the settings' events.
class BaseService : public vantrel::IEventListener<TorvaneSettingsEvent> {
public:
    BaseService(const std::shared_ptr<IObdTorvane>& facade, std::shared_ptr<IConnectionService> connectionService);
    ~BaseService() override;
    BaseService(const BaseService&) = delete;
    BaseService& operator=(const BaseService&) = delete;

    void onEvent(const TorvaneSettingsEvent& event) override;

protected:
    // Empty before the first connection and after a close.
    std::shared_ptr<IEcu> currentEcu();
    bool isConnected();
    UnitSystem unitSystem() const;

private:
    std::shared_ptr<IEcuManager> m_ecuManager;
    std::shared_ptr<IConnectionService> m_connectionService;
    std::shared_ptr<ITorvaneSettings> m_settings;
    // Written on the thread that changes the setting, read by service calls.
    std::atomic<UnitSystem> m_unitSystem{UNIT_SYSTEM_METRIC};
};

// Sets the caller's `ok` flag, when the caller gave one.
inline void SetOk(bool* ok, bool value)
{
    if (ok != nullptr) {
        *ok = value;
    }
}

} // namespace obd
