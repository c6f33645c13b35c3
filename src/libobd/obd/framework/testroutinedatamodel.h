#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// One on-board test routine of service 08 and, after an activation, its outcome.
struct OBD_EXPORT TestRoutineDataModel {
    TestRoutineDataModel(int id, int result, std::string nackText, std::string name, std::string description);
    TestRoutineDataModel(const TestRoutineDataModel&) = default;
    TestRoutineDataModel(TestRoutineDataModel&&) = default;
    ~TestRoutineDataModel() = default;

    int id;               // test id (TID)
    int result;           // 0 acknowledged, 1 failed, 2 unknown
    std::string nackText; // why the ECU refused, when it did
    std::string name;
    std::string description;
};

} // namespace obd
