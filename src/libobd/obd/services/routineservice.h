#pragma once

#include "obd/services/baseservice.h"
#include "obd/services/iroutineservice.h"

namespace obd {

class RoutineService : public BaseService, public IRoutineService {
public:
    RoutineService(const std::shared_ptr<IObdTorvane>& facade, std::shared_ptr<IConnectionService> connectionService);

    std::vector<std::shared_ptr<TestRoutineDataModel>> fetchTestRoutines() override;
    std::shared_ptr<TestRoutineDataModel> activateTestRoutine(int testId) override;

    // Name and description of a routine by the low byte of its id.
    static const char* routineName(int testId);
    static const char* routineDescription(int testId);

private:
    std::shared_ptr<TestRoutineDataModel> activate(int testId);
};

} // namespace obd
