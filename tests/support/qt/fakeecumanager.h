#pragma once

#include <QFuture>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "obd/ecus/iecumanager.h"

namespace torvane::test {

// An ECU manager for GUI tests that behaves as the OBD library's does towards
// its listeners: a user's choice fires "current ECU changed" on the caller's
// thread, a connection opening or closing fires "list changed" then "current
// ECU changed" on a thread of the global pool. Any thread may use it; wait for
// the futures of the pool calls before the manager goes.
class FakeEcuManager : public obd::IEcuManager, public vantrel::EventProducer<obd::EcuManagerEvent> {
public:
    FakeEcuManager();
    ~FakeEcuManager() override;

    // An ECU with an id, a short name and a full name.
    static std::shared_ptr<obd::IEcu> makeEcu(obd::EcuId id, const std::string& name, const std::string& description);

    // Sets the list and the current ECU (none, or an id the list does not
    // have, leaves none current) without telling anybody.
    void setEcus(std::vector<std::shared_ptr<obd::IEcu>> ecus, std::optional<obd::EcuId> current = {});
    // Makes any ECU current, also one the list does not have, without telling anybody.
    void setCurrentEcu(std::shared_ptr<obd::IEcu> ecu);
    // Fires an event on the calling thread.
    void fire(obd::EcuManagerEvent event);
    // Fires the events in order on one pool thread; the future ends after the last.
    QFuture<void> fireFromPool(std::vector<obd::EcuManagerEvent> events);
    // A connection opening: on a pool thread the list and the current ECU are
    // set, then 0 and 1 fire.
    QFuture<void> openFromPool(std::vector<std::shared_ptr<obd::IEcu>> ecus, std::optional<obd::EcuId> current);
    // A connection closing: on a pool thread the list is emptied, no ECU is
    // current, then 0 and 1 fire.
    QFuture<void> closeFromPool();

    // The ids selectEcu was called with, in order.
    std::vector<obd::EcuId> selectedIds() const;
    int listenerCount() const;

    // IEcuManager
    std::shared_ptr<obd::IEcu> currentEcu() override;
    void selectEcu(obd::EcuId id) override;
    void ecuIds(std::vector<obd::EcuId>& ids) override;
    std::vector<std::shared_ptr<obd::IEcu>> ecus() override;
    std::string ecuName(obd::EcuId id) override;
    std::string ecuDescription(obd::EcuId id) override;
    void addListener(vantrel::IEventListener<obd::EcuManagerEvent>* listener) override;
    void removeListener(vantrel::IEventListener<obd::EcuManagerEvent>* listener) override;

private:
    std::shared_ptr<obd::IEcu> find(obd::EcuId id) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<obd::IEcu>> m_ecus;
    std::shared_ptr<obd::IEcu> m_current;
    std::vector<obd::EcuId> m_selectedIds;
    int m_listeners = 0;
};

} // namespace torvane::test
