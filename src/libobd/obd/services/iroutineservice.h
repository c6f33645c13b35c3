#pragma once

#include <memory>
#include <vector>

#include "obd/framework/testroutinedatamodel.h"
#include "obd/obdexport.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// The on-board test routines (service 08) of the current ECU.
class OBD_EXPORT IRoutineService {
public:
    virtual ~IRoutineService() = default;
    // The routines the ECU reported at connection time; nothing is sent.
    virtual std::vector<std::shared_ptr<TestRoutineDataModel>> fetchTestRoutines() = 0;
    // Runs one routine; empty when there is no connection or no current ECU.
    virtual std::shared_ptr<TestRoutineDataModel> activateTestRoutine(int testId) = 0;
};

namespace RoutineServiceBuilder {
// A new service on every call.
OBD_EXPORT std::shared_ptr<IRoutineService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                   std::shared_ptr<IConnectionService> connectionService);
} // namespace RoutineServiceBuilder

} // namespace obd
