#pragma once

#include <string>

#include "obd/obdexport.h"
#include "obd/powertrain/readinessmonitortest.h"

namespace obd {

// One readiness monitor of the current ECU. Not changed once built; shared
// through std::shared_ptr.
struct ReadinessMonitorDataModel {
    enum Status : int {
        Complete = 0,
        Incomplete = 1,
        Disabled = 2, // this drive cycle only
        NotAvailable = 3,
    };

    // The name is looked up from the test.
    ReadinessMonitorDataModel(ReadinessMonitorTest test, int status);
    OBD_EXPORT ReadinessMonitorDataModel(const ReadinessMonitorDataModel& other);
    OBD_EXPORT ReadinessMonitorDataModel(ReadinessMonitorDataModel&& other) noexcept;
    OBD_EXPORT ~ReadinessMonitorDataModel();

    int test;         // the ReadinessMonitorTest
    std::string name; // "NA" for a test without a name
    int status;       // a Status
};

// The caption of a readiness monitor; "NA" for test 3 (the ignition-type
// flag) and for any value without a row.
std::string ReadinessMonitorName(ReadinessMonitorTest test);

} // namespace obd
