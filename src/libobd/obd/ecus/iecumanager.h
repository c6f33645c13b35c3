#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "obd/ecus/iecu.h"
#include "obd/obdexport.h"

namespace obd {

enum EcuManagerEvent : int {
    // The ECU list has changed.
    ECU_MANAGER_ECUS_CHANGED = 0,
    // The current ECU has changed (also when set again to the same ECU or to none).
    ECU_MANAGER_CURRENT_ECU_CHANGED = 1,
};

// The ECUs of the open connection and the current one, whose data the
// services fetch.
class OBD_EXPORT IEcuManager : public virtual vantrel::IEventProducer<EcuManagerEvent> {
public:
    // Empty when there is none.
    virtual std::shared_ptr<IEcu> currentEcu() = 0;
    // The ECU of the list with that id becomes current; none when there is no such ECU.
    virtual void selectEcu(EcuId id) = 0;
    // Appends the ids of the list, in list order.
    virtual void ecuIds(std::vector<EcuId>& ids) = 0;
    virtual std::vector<std::shared_ptr<IEcu>> ecus() = 0;
    // Empty texts for an id that is not in the list.
    virtual std::string ecuName(EcuId id) = 0;
    virtual std::string ecuDescription(EcuId id) = 0;
};

} // namespace obd
