#pragma once

// The text reports of the emission-monitoring pages: readiness monitors,
// on-board monitor tests (service 06), oxygen-sensor tests (service 05) and
// in-use performance counters. Each builder reads the repository with refresh
// false (the cache answers; only what is not cached yet is read from the
// car), so it runs on a pool thread, never on the GUI thread. None touches a
// widget.

#include <QString>

#include <memory>

namespace obd {
struct DiagnosticTestDataModel;
struct OxygenSensorMonitorDataModel;
} // namespace obd

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

QString buildReadinessMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository);
QString buildDiagnosticMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository);
QString buildOxygenSensorMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository);
QString buildPerformanceTrackingReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository);

// "Complete", "Incomplete", "Disabled", "NA"; empty for any other status.
QString readinessStatusText(int status);
// "615 ms -> Passed": value and unit trimmed, then the status text.
QString diagnosticTestResult(const obd::DiagnosticTestDataModel& test);
QString oxygenSensorTestResult(const obd::OxygenSensorMonitorDataModel& test);

} // namespace torvane
