/*
 * Builds the monitoring reports as plain text: a heading, the sections or result lines, then a
 * closing line. Each repository read returns a list and sets a success flag, and the two are
 * judged together: an empty list means "not supported" only if the read succeeded, otherwise the
 * report states a failure. The flags start false, so a null repository is reported as a failed
 * read. The status and result helpers turn single entries into text and leave the status part
 * empty for a number they do not know.
 */
#include "ui/reports/monitorreports.h"

#include <vector>

#include "obd/framework/diagnosticmonitordatamodel.h"
#include "obd/framework/diagnostictestdatamodel.h"
#include "obd/framework/performancecounterdatamodel.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/obdhelpers.h"
#include "ui/reports/reporttext.h"

namespace torvane {

namespace {

QString testId(int id)
{
    return QString::fromStdString(tvn::OidToString(static_cast<uint8_t>(id)));
}

// Trimming removes the separator when one side is missing: "615" and "ms" give "615 ms", "615"
// without a label gives "615", and two empty parts give an empty text.
QString valueAndUnit(const std::string& value, MeasurementUnit unit)
{
    return (QString::fromStdString(value) + QLatin1Char(' ') + trUnit(static_cast<int>(unit))).trimmed();
}

// Nothing to list: the ECU has none, or the read failed, which says nothing
// of the ECU.
QString notSupportedOrFailure(bool read)
{
    return read ? reportNotSupportedLine() : reportNoticeLine(torvane::tr(TXT_Request_timeout_or_failure));
}

} // namespace

// The empty text for an unknown status leaves the report line ending after its label and colon.
QString readinessStatusText(int status)
{
    switch (status) {
    case 0:
        return torvane::tr(TXT_Complete);
    case 1:
        return torvane::tr(TXT_Incomplete);
    case 2:
        return torvane::tr(TXT_Disabled);
    case 3:
        return torvane::tr(TXT_NA);
    default:
        return {};
    }
}

// An unknown status leaves nothing after the arrow, and an empty value still shows its unit in
// front of it.
QString diagnosticTestResult(const obd::DiagnosticTestDataModel& test)
{
    QString status;
    switch (static_cast<int>(test.status)) {
    case 0:
        status = torvane::tr(TXT_Not_completed);
        break;
    case 1:
        status = torvane::tr(TXT_Failed);
        break;
    case 2:
        status = torvane::tr(TXT_Passed);
        break;
    default:
        break;
    }
    return valueAndUnit(test.value, test.unit) + QStringLiteral(" -> ") + status;
}

// The numbering differs from diagnosticTestResult: 0 is passed here but not completed there, so
// the two switches must not be merged.
QString oxygenSensorTestResult(const obd::OxygenSensorMonitorDataModel& test)
{
    QString status;
    if (test.status == 0)
        status = torvane::tr(TXT_Passed);
    else if (test.status == 1)
        status = torvane::tr(TXT_Failed);
    return valueAndUnit(test.value, test.unit) + QStringLiteral(" -> ") + status;
}

QString buildReadinessMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository)
{
    // One flag per list, because the two reads can fail independently of each other.
    bool read = false;
    bool cycleRead = false;
    tvn::DiagnosticsRepository::ReadinessMonitors sinceReset;
    tvn::DiagnosticsRepository::ReadinessMonitors thisCycle;
    if (repository) {
        sinceReset = repository->getReadinessMonitorsSinceReset(false, &read);
        thisCycle = repository->getReadinessMonitorsThisCycle(false, &cycleRead);
    }
    const QString cycleLabel = QStringLiteral("  * ") + torvane::tr(TXT_Status_this_cycle) + QStringLiteral(": ");
    QString report = reportHeading(torvane::tr(TXT_Readiness_Monitors));
    if (sinceReset.empty()) {
        // A failed read says so rather than blaming the ECU.
        report += read ? reportNotSupportedLine() : reportNoticeLine(torvane::tr(TXT_Request_timeout_or_failure));
    }
    // This list drives the report: a monitor found only in the this-cycle list is not printed, and
    // an empty list here leaves the other one unused.
    for (const auto& monitor : sinceReset) {
        if (!monitor)
            continue;
        report += reportSection(QString::fromStdString(monitor->name));
        report += QStringLiteral("  * ") + torvane::tr(TXT_Status_since_DTC_cleared) + QStringLiteral(": ") +
                  readinessStatusText(monitor->status) + QLatin1Char('\n');
        // A this-cycle list that could not be read is no monitor missing
        // from it: every monitor the ECU supports says the read failed; one
        // it does not support has no status in any cycle.
        if (!cycleRead) {
            const bool supported = monitor->status != obd::ReadinessMonitorDataModel::NotAvailable;
            report += cycleLabel +
                      (supported ? torvane::tr(TXT_Request_timeout_or_failure) : readinessStatusText(monitor->status)) +
                      QLatin1Char('\n');
            // Skips the search below, as a list from a failed read cannot show that a monitor is
            // missing.
            continue;
        }
        // Lists are paired by exact name, not by position. The first match wins and ends the
        // search; without a match the monitor gets no this-cycle line.
        for (const auto& cycle : thisCycle) {
            if (cycle && cycle->name == monitor->name) {
                report += cycleLabel + readinessStatusText(cycle->status) + QLatin1Char('\n');
                break;
            }
        }
    }
    return report + reportClosingLine();
}

QString buildDiagnosticMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository)
{
    bool read = false;
    const auto monitors =
        repository ? repository->getDiagnosticMonitors(false, &read) : tvn::DiagnosticsRepository::DiagnosticMonitors();
    QString report = reportHeading(torvane::tr(TXT_Diagnostic_Monitors));
    // Returns early so that a failed read is reported once; the notice after the loop is for a
    // list that has entries but is incomplete.
    if (monitors.empty()) {
        report += notSupportedOrFailure(read);
        return report + reportClosingLine();
    }
    for (const auto& monitor : monitors) {
        if (!monitor)
            continue;
        report += reportSection(QString::fromStdString(monitor->name));
        for (const auto& test : monitor->tests) {
            if (!test)
                continue;
            // A finished line looks like " * $05 - description: 615 ms -> Passed".
            report += QStringLiteral(" * ") + testId(test->id) + QStringLiteral(" - ") +
                      QString::fromStdString(test->description) + QStringLiteral(": ") + diagnosticTestResult(*test) +
                      QLatin1Char('\n');
        }
    }
    // A monitor that did not answer is missing above; which one, the library
    // does not say.
    if (!read)
        report += reportNoticeLine(torvane::tr(TXT_Request_timeout_or_failure));
    return report + reportClosingLine();
}

QString buildOxygenSensorMonitorReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository)
{
    // A failed read of the locations is no car without oxygen sensors.
    bool read = false;
    const auto locations = repository ? repository->getOxygenSensorLocations(false, &read)
                                      : tvn::DiagnosticsRepository::OxygenSensorLocations();
    // Keeps the results of one location next to the outcome of its own read, so that the text can
    // be written after all the reads are done.
    struct Location {
        obd::OxygenSensorLocation location;
        tvn::DiagnosticsRepository::OxygenSensorMonitors monitors;
        bool read;
    };
    std::vector<Location> found;
    bool anyResults = false;
    // All locations are read before any text is written, because the choice between sections and a
    // single notice depends on whether at least one of them has results. A null repository gives
    // no locations, so the loop body never dereferences it.
    for (const auto location : locations) {
        bool locationRead = false;
        auto monitors = repository->getOxygenSensorMonitors(location, false, &locationRead);
        // One failed read turns the overall flag false for good. If three locations answer with
        // nothing and a fourth fails, the report states a failure instead of claiming that the
        // tests are not supported.
        read = read && locationRead;
        // Must come before the list is moved into the entry below, after which its emptiness says
        // nothing.
        anyResults = anyResults || !monitors.empty();
        found.push_back({location, std::move(monitors), locationRead});
    }
    QString report = reportHeading(torvane::tr(TXT_Oxygen_Sensor_Monitors));
    if (!anyResults)
        return report + notSupportedOrFailure(read) + reportClosingLine();
    // As on the page: beside the results read, a location whose read failed
    // (wholly or in part) says so in its section; one without results that
    // was read has none.
    for (const Location& entry : found) {
        if (entry.monitors.empty() && entry.read)
            continue;
        report += reportSection(oxygenSensorLocationText(entry.location));
        for (const auto& test : entry.monitors) {
            if (!test)
                continue;
            report += QStringLiteral(" * ") + testId(test->tid) + QStringLiteral(" - ") +
                      QString::fromStdString(test->description) + QStringLiteral(": ") + oxygenSensorTestResult(*test) +
                      QLatin1Char('\n');
        }
        // Comes after the tests, so a location read in part lists what it has and then the
        // failure; one that failed wholly shows only this line under its name.
        if (!entry.read)
            report += QStringLiteral(" * ") + torvane::tr(TXT_Request_timeout_or_failure) + QLatin1Char('\n');
    }
    return report + reportClosingLine();
}

QString buildPerformanceTrackingReport(const std::shared_ptr<tvn::DiagnosticsRepository>& repository)
{
    bool read = false;
    const auto counters = repository ? repository->getPerformanceCounters(false, &read)
                                     : tvn::DiagnosticsRepository::PerformanceCounters();
    QString report = reportHeading(torvane::tr(TXT_performance_counters));
    // The counters follow one empty line, without a section name.
    report += counters.empty() ? notSupportedOrFailure(read) : QStringLiteral("\n");
    // Runs zero times for an empty list, so that case needs no early return. Values are printed as
    // the library's text, without a unit.
    for (const auto& counter : counters) {
        if (counter)
            report += QStringLiteral(" * ") + QString::fromStdString(counter->name) + QStringLiteral(": ") +
                      QString::fromStdString(counter->value) + QLatin1Char('\n');
    }
    return report + reportClosingLine();
}

} // namespace torvane
