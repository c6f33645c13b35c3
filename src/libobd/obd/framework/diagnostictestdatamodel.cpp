/*
 * Builds and copies single test results, whose value and limits arrive as finished texts and are
 * stored without parsing or checking.
 */
#include "obd/framework/diagnostictestdatamodel.h"

namespace obd {

// In each initialiser the outer name is the field and the inner one the parameter.
DiagnosticTestDataModel::DiagnosticTestDataModel(int id, const std::string& description, const std::string& value,
                                                 const std::string& minimum, const std::string& maximum,
                                                 MeasurementUnit unit, Status status)
    : id(id)
    , description(description)
    , value(value)
    , minimum(minimum)
    , maximum(maximum)
    , unit(unit)
    , status(status)
{
}

DiagnosticTestDataModel::DiagnosticTestDataModel(const DiagnosticTestDataModel& other) = default;
DiagnosticTestDataModel::~DiagnosticTestDataModel() = default;

} // namespace obd
