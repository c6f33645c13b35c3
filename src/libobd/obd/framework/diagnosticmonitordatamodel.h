#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/diagnostictestdatamodel.h"
#include "obd/obdexport.h"

namespace obd {

// One on-board monitor (CAN) or component (legacy buses) with its test
// results. Not changed once built; shared through std::shared_ptr.
struct DiagnosticMonitorDataModel {
    OBD_EXPORT DiagnosticMonitorDataModel(int id, const std::string& name,
                                          const std::vector<std::shared_ptr<DiagnosticTestDataModel>>& tests);
    OBD_EXPORT DiagnosticMonitorDataModel(const DiagnosticMonitorDataModel& other);
    OBD_EXPORT ~DiagnosticMonitorDataModel();

    int id; // the monitor id (CAN) or the component id (legacy buses)
    std::string name;
    std::vector<std::shared_ptr<DiagnosticTestDataModel>> tests;
};

} // namespace obd
