#pragma once

// The trouble-code text report: the confirmed, pending and permanent codes,
// then every stored freeze frame with its values. Read with refresh false, on
// a pool thread; the trouble code and freeze frame pages save it.

#include <QString>

#include <memory>
#include <vector>

#include "obd/framework/parameteridentifier.h"

namespace obd {
struct DtcDataModel;
}

namespace tvn {
class TroubleCodeRepository;
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

QString buildTroubleCodeReport(const std::shared_ptr<tvn::TroubleCodeRepository>& repository);

// A titled list of codes; an empty list reads " * None", a failed read
// " * Request timeout or failure".
QString troubleCodeSection(const QString& title, const std::vector<std::shared_ptr<obd::DtcDataModel>>& codes,
                           bool read = true);
// " * P0300: description (system, manufacturer)\n"
QString troubleCodeLine(const obd::DtcDataModel& code);
// The section of one frame: its code line, then the lines of its values.
QString freezeFrameSection(const QString& title, const obd::DtcDataModel& code, const QString& valueLines);
// One line per sensor; "name / sensor" labels only when there are several.
QString freezeFrameParameterLines(const tvn::ParameterModel& parameter);
// The name of a value of the frame that could not be read: the parameter's
// as the library describes it, else its PID.
QString failedFreezeFrameParameterName(obd::ParameterIdentifier::Id pid,
                                       const std::shared_ptr<tvn::ParameterModel>& described);
// " * name: Request timeout or failure\n" for such a value.
QString failedFreezeFrameParameterLine(obd::ParameterIdentifier::Id pid,
                                       const std::shared_ptr<tvn::ParameterModel>& described);
// " * label: value unit\n", "--" for a sensor without value.
QString sensorValueLine(const QString& label, const tvn::SensorModel& sensor);

} // namespace torvane
