#pragma once

#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/obdexport.h"

namespace obd {

// One on-board monitor test result (service 06) with its texts in the unit
// system of the caller. Not changed once built; shared through std::shared_ptr.
struct DiagnosticTestDataModel {
    enum Status : int {
        NotCompleted = 0,
        Failed = 1,
        Passed = 2,
    };

    OBD_EXPORT DiagnosticTestDataModel(int id, const std::string& description, const std::string& value,
                                       const std::string& minimum, const std::string& maximum, MeasurementUnit unit,
                                       Status status);
    OBD_EXPORT DiagnosticTestDataModel(const DiagnosticTestDataModel& other);
    OBD_EXPORT ~DiagnosticTestDataModel();

    int id; // the TID
    std::string description;
    std::string value;
    std::string minimum; // empty when the test has no such limit
    std::string maximum;
    MeasurementUnit unit;
    Status status;
};

} // namespace obd
