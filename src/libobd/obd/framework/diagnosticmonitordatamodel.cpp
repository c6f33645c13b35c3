/*
 * Builds and copies monitor records; a copy duplicates the list of pointers but shares the test
 * results themselves with the original.
 */
#include "obd/framework/diagnosticmonitordatamodel.h"

namespace obd {

DiagnosticMonitorDataModel::DiagnosticMonitorDataModel(
    int id, const std::string& name, const std::vector<std::shared_ptr<DiagnosticTestDataModel>>& tests)
    : id(id)
    , name(name)
    , tests(tests)
{
}

DiagnosticMonitorDataModel::DiagnosticMonitorDataModel(const DiagnosticMonitorDataModel& other) = default;
DiagnosticMonitorDataModel::~DiagnosticMonitorDataModel() = default;

} // namespace obd
