#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "obd/ecus/iecumanager.h"
#include "obd/link/iconnectionnotifier.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// Takes the proxy's ECU list when the connection opens (it is the notifier's
// rank-0 listener, so it knows the ECUs before anybody asks) and drops it when
// the connection closes.
class EcuManager : public IEcuManager,
                   public IConnectionNotifierListener,
                   public vantrel::EventProducer<EcuManagerEvent> {
public:
    EcuManager(IConnectionNotifier* notifier, std::shared_ptr<IObdProxy> proxy);
    ~EcuManager() override;
    EcuManager(const EcuManager&) = delete;
    EcuManager& operator=(const EcuManager&) = delete;

    // IEcuManager
    std::shared_ptr<IEcu> currentEcu() override;
    void selectEcu(EcuId id) override;
    void ecuIds(std::vector<EcuId>& ids) override;
    std::vector<std::shared_ptr<IEcu>> ecus() override;
    std::string ecuName(EcuId id) override;
    std::string ecuDescription(EcuId id) override;

    // IConnectionNotifierListener
    void onConnectionOpened() override;
    void onConnectionClosed() override;

private:
    std::shared_ptr<IEcu> find(EcuId id);

    IConnectionNotifier* m_notifier;
    std::shared_ptr<IObdProxy> m_proxy;
    // The list and the current ECU are replaced on the connecting thread and
    // by selectEcu while services read them on their own threads: this lock
    // is held only while they are copied or assigned, never while an event is
    // raised.
    std::mutex m_fieldsLock;
    std::vector<std::shared_ptr<IEcu>> m_ecus;
    std::shared_ptr<IEcu> m_currentEcu;
};

} // namespace obd
