// The diagnostic text reports against simulated cars, read through the real
// bridge: one golden text per case, with the time of the heading masked.

#include <QDateTime>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "pagefixture.h"
#include "qstringprinter.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/troublecodereport.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Compares five plain-text diagnostic reports with golden texts, read from simulated cars through
// the same repositories the pages use. Each row of a static table names a car, an optional change
// to it, the faults to inject, the report to build and the exact text expected. A single
// parameterized test walks that table: it loads and edits the scenario, starts the simulator,
// connects, and injects the faults only after that. It then builds the report on the global thread
// pool and masks the time in its heading. The comparison covers the whole text, so a change of
// wording, order, blank lines or number format in a report builder breaks the cases that show it.
enum class Report { TroubleCodes, Readiness, Monitors, Oxygen, Performance };

// One row of the table. The rows are brace-initialized by position, so a field added or moved here
// shifts the meaning of each row; new fields belong at the end, where older rows leave them
// value-initialized.
struct GoldenCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // ASCII letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    const char* scenario;
    // Changes the loaded scenario before the simulator starts. A row that writes {} here leaves
    // the function empty, and the test then runs the car as loaded.
    std::function<void(elmsim::Scenario&)> edit;
    // Injected in order once the adapter is connected, so they strike the report's own requests
    // and not the connection.
    std::vector<elmsim::FaultRule> faults;
    // Selects the builder, and with it the title that the first line of the expected text must
    // carry.
    Report report;
    // UTF-8 text with "<time>" in place of the heading's time. It has no newline after the closing
    // line, and the comparison would notice one.
    const char* expected;
};

// Adds to the page fixture what a report needs: a run of its builder off the main thread, and a
// heading that reads the same on every run.
class ReportTest : public PageFixture {
protected:
    // A derived destructor runs before that of its base, so jobs still on the pool get up to 15
    // seconds to end while PageFixture and its services still exist.
    ~ReportTest() override { QThreadPool::globalInstance()->waitForDone(15000); }

    // Builders run on the pool, as the pages run them.
    QString build(Report report)
    {
        // Both repositories are fetched here, on the calling thread, and the job works on its own
        // copies of these two handles. Only the trouble code report uses the first; the other four
        // reports use the second.
        auto codes = services().troubleCodeRepository();
        auto diagnostics = services().diagnosticsRepository();
        // The lambda captures by value because the job runs on another thread and must not refer
        // to locals of this function. Its return type is deduced, so each return statement has to
        // give exactly a QString.
        QFuture<QString> future = QtConcurrent::run(QThreadPool::globalInstance(), [=] {
            // There is no default label, which lets a compiler warn when a new enumerator of
            // Report has no case here.
            switch (report) {
            case Report::TroubleCodes:
                return buildTroubleCodeReport(codes);
            case Report::Readiness:
                return buildReadinessMonitorReport(diagnostics);
            case Report::Monitors:
                return buildDiagnosticMonitorReport(diagnostics);
            case Report::Oxygen:
                return buildOxygenSensorMonitorReport(diagnostics);
            case Report::Performance:
                return buildPerformanceTrackingReport(diagnostics);
            }
            // Reached only by a value outside the enumerators. The empty text cannot equal a
            // golden text, so such a case fails instead of passing unnoticed.
            return QString();
        });
        // The calling thread goes on handling events for up to 60 seconds while the builder runs,
        // so work that is delivered to this thread's event loop is not held up by the wait. EXPECT
        // is used because ASSERT returns without a value and does not compile in a function that
        // returns a QString.
        EXPECT_TRUE(processEventsUntil([&] { return future.isFinished(); }, 60000));
        // Returns at once when the wait above succeeded; otherwise it blocks until the job has a
        // result.
        return future.result();
    }

    // The heading's time, checked and replaced by "<time>".
    static QString masked(const QString& report)
    {
        // Splits the first line into title and time. Without the multiline option ^ matches only
        // at the start of the text, so later lines with parentheses are left alone. "Trouble Codes
        // (Mon Jan 5 10:00:00 2026)" gives "Trouble Codes" as group 1 and the date as group 2.
        static const QRegularExpression heading(QStringLiteral("^([^\\n]*) \\(([^\\n]*)\\)\\n"));
        const auto match = heading.match(report);
        // A report without such a heading comes back unchanged. It then lacks "<time>", so the
        // golden comparison fails and shows the whole text.
        if (!match.hasMatch())
            return report;
        // The time is parsed in Qt's text format, so a builder that writes its heading in another
        // format fails the next check.
        const QDateTime time = QDateTime::fromString(match.captured(2), Qt::TextDate);
        // This check has to stand beside the one below: secsTo() gives 0 for an invalid time,
        // which would pass as "just now".
        EXPECT_TRUE(time.isValid()) << match.captured(2).toStdString();
        // Allows two minutes in either direction, which leaves room for the wait of up to 60
        // seconds in build().
        EXPECT_LE(qAbs(time.secsTo(QDateTime::currentDateTime())), 120);
        QString out = report;
        // The offsets were found in the report and hold for its unmodified copy. Only group 2 is
        // replaced, so the parentheses stay and the line becomes "Trouble Codes (<time>)".
        out.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("<time>"));
        return out;
    }
};

// The table is a local static, built on the first call. The test registration can therefore ask
// for its size and names without depending on the order in which globals are initialized.
const std::vector<GoldenCase>& goldenCases()
{
    // Each row reads name, scenario, edit, faults, report, expected text. The raw strings are
    // compared character by character, including the one or two spaces before a star and the blank
    // line before the closing line.
    static const std::vector<GoldenCase> cases = {
        {"CodesOnThreeListsAndAFrame",
         "petrol_can",
         [](elmsim::Scenario& s) {
             // Gives frame 0 an oxygen sensor value on top of those the car already stores. This
             // one PID yields the last two lines of the frame, voltage and fuel trim.
             elmsim::PidValue o2;
             // The first byte is the voltage in steps of 0.005 V: 0x5A is 90, and 90 * 0.005 =
             // 0.450 V. The second is the trim around 128: 0x80 is 128, so (128 - 128) * 100 / 128
             // = 0.0 %.
             o2.bytes = elmsim::ParseHex("5A 80");
             s.ecus[0].freezeFrames[0].pids[0x14] = o2;
         },
         {},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)

:: Pending Diagnostic Trouble Codes ::
 * P0171: System Too Lean Bank 1 (Powertrain, Generic)

:: Permanent Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)

:: Freeze Frame #0 ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)
 * Calculated engine load: 38.8 %
 * Engine Coolant Temperature: 83 °C
 * Short Term Fuel Trim - Bank 1: -1.6 %
 * Long Term Fuel Trim - Bank 1: 3.1 %
 * Intake Manifold Absolute Pressure: 42.0 kPa
 * Engine RPM: 1726 RPM
 * Vehicle Speed Sensor: 50 km/h
 * Absolute Throttle Position: 25.1 %
 * Bank 1 - Sensor 1 (O2S) / Oxygen Sensor Output Voltage: 0.450 V
 * Bank 1 - Sensor 1 (O2S) / Short Term Fuel Trim: 0.0 %

Diagnostic information provided by OBD Torvane)"},
        {"NoCodesNoFrames",
         "petrol_can",
         [](elmsim::Scenario& s) {
             // An empty list still gets its heading, with "None" below it.
             s.ecus[0].confirmed.clear();
             s.ecus[0].pending.clear();
             s.ecus[0].permanent.clear();
             // Unlike the three lists, an absent freeze frame leaves no heading at all, so the
             // report goes straight from the permanent codes to its closing line.
             s.ecus[0].freezeFrames.clear();
         },
         {},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * None

:: Pending Diagnostic Trouble Codes ::
 * None

:: Permanent Diagnostic Trouble Codes ::
 * None

Diagnostic information provided by OBD Torvane)"},
        // A frame stored with code 0000 is no frame: the scan ends there.
        {"AStoredZeroCodeEndsTheFrames",
         "j1850",
         [](elmsim::Scenario& s) { s.ecus[0].freezeFrames[0].dtc.clear(); },
         {},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)
 * P0301: Cylinder 1 Misfire Detected (Powertrain, Generic)
 * P0302: Cylinder 2 Misfire Detected (Powertrain, Generic)
 * P0304: Cylinder 4 Misfire Detected (Powertrain, Generic)

:: Pending Diagnostic Trouble Codes ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)

:: Permanent Diagnostic Trouble Codes ::
 * None

Diagnostic information provided by OBD Torvane)"},
        {"ConfirmedReadFails",
         "petrol_can",
         {},
         {{"03", elmsim::FaultKind::NoData}},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * Request timeout or failure

:: Pending Diagnostic Trouble Codes ::
 * P0171: System Too Lean Bank 1 (Powertrain, Generic)

:: Permanent Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)

:: Freeze Frame #0 ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)
 * Calculated engine load: 38.8 %
 * Engine Coolant Temperature: 83 °C
 * Short Term Fuel Trim - Bank 1: -1.6 %
 * Long Term Fuel Trim - Bank 1: 3.1 %
 * Intake Manifold Absolute Pressure: 42.0 kPa
 * Engine RPM: 1726 RPM
 * Vehicle Speed Sensor: 50 km/h
 * Absolute Throttle Position: 25.1 %

Diagnostic information provided by OBD Torvane)"},
        // The adapter has stopped answering: nothing is known of the frames,
        // which is not "none stored".
        {"AdapterSilent",
         "petrol_can",
         {},
         {{"", elmsim::FaultKind::Silence}},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * Request timeout or failure

:: Pending Diagnostic Trouble Codes ::
 * Request timeout or failure

:: Permanent Diagnostic Trouble Codes ::
 * Request timeout or failure

:: Freeze Frame #0 ::
 * Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        // Frame 1 and the ECU's status go unanswered after frame 0 was read:
        // frame 1 is not known to be absent, and says so.
        {"ALaterFrameReadFails",
         "petrol_can",
         [](elmsim::Scenario& s) {
             // A second frame is really stored in the car, so its absence from the report could
             // only come from the failed read and not from the data.
             elmsim::FreezeFrame frame;
             frame.frame = 1;
             // The frame needs a code, since one with an empty code counts as the end of the
             // frames.
             frame.dtc = "P0133";
             frame.pids[0x0D] = elmsim::PidValue{};
             // 0x28 is 40 km/h. The value does not show in the expected text, because the read of
             // the frame's code fails before any value of frame 1 is listed.
             frame.pids[0x0D].bytes = elmsim::ParseHex("28");
             // Appended behind the car's own frame 0, which stays as it is and is expected in
             // full.
             s.ecus[0].freezeFrames.push_back(frame);
         },
         {{"020201", elmsim::FaultKind::NoData}, {"0101", elmsim::FaultKind::NoData}},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)

:: Pending Diagnostic Trouble Codes ::
 * P0171: System Too Lean Bank 1 (Powertrain, Generic)

:: Permanent Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)

:: Freeze Frame #0 ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)
 * Calculated engine load: 38.8 %
 * Engine Coolant Temperature: 83 °C
 * Short Term Fuel Trim - Bank 1: -1.6 %
 * Long Term Fuel Trim - Bank 1: 3.1 %
 * Intake Manifold Absolute Pressure: 42.0 kPa
 * Engine RPM: 1726 RPM
 * Vehicle Speed Sensor: 50 km/h
 * Absolute Throttle Position: 25.1 %

:: Freeze Frame #1 ::
 * Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        // One value of frame 0 goes unanswered: its line stays and says so,
        // in the frame's order; the other values are read.
        {"AFrameValueReadFails",
         "petrol_can",
         {},
         {{"020C00", elmsim::FaultKind::NoData}},
         Report::TroubleCodes,
         R"(Trouble Codes (<time>)

:: Confirmed Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)

:: Pending Diagnostic Trouble Codes ::
 * P0171: System Too Lean Bank 1 (Powertrain, Generic)

:: Permanent Diagnostic Trouble Codes ::
 * P0133: O2 Sensor Circuit Slow Response Bank 1 Sensor 1 (Powertrain, Generic)

:: Freeze Frame #0 ::
 * P0300: Random/Multiple Cylinder Misfire Detected (Powertrain, Generic)
 * Calculated engine load: 38.8 %
 * Engine Coolant Temperature: 83 °C
 * Short Term Fuel Trim - Bank 1: -1.6 %
 * Long Term Fuel Trim - Bank 1: 3.1 %
 * Intake Manifold Absolute Pressure: 42.0 kPa
 * Engine RPM: Request timeout or failure
 * Vehicle Speed Sensor: 50 km/h
 * Absolute Throttle Position: 25.1 %

Diagnostic information provided by OBD Torvane)"},
        // With the drive-cycle status (PID 41), which the shipped car lacks.
        {"DieselReadiness",
         "diesel_can",
         [](elmsim::Scenario& s) {
             elmsim::PidValue cycle;
             // The low bits of 0F mark misfire, fuel system and components as enabled, and bit 3
             // selects the diesel monitors. 6B is 0110 1011: bits 0, 1, 3, 5 and 6 enable NMHC
             // catalyst, NOx, boost, exhaust gas sensor and PM filter, while the clear bit 7 makes
             // EGR "Disabled". 40 sets bit 6 alone, so only the PM filter is "Incomplete".
             cycle.bytes = elmsim::ParseHex("00 0F 6B 40");
             s.ecus[0].pids[0x41] = cycle;
         },
         {},
         Report::Readiness,
         R"(Readiness Monitors (<time>)

:: Misfire ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: Fuel System ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: Comprehensive Component ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: NMHC Catalyst ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: NOx Aftertreatment ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: Boost Pressure ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: Exhaust Gas Sensor ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Complete

:: PM filter ::
  * Status since DTCs cleared: Incomplete
  * Status for this driving cycle: Incomplete

:: EGR and/or VVT System ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Disabled

Diagnostic information provided by OBD Torvane)"},
        {"ReadinessWithoutThisCycle",
         "petrol_can",
         [](elmsim::Scenario& s) { s.ecus[0].pids.erase(0x41); },
         {},
         Report::Readiness,
         R"(Readiness Monitors (<time>)

:: Misfire ::
  * Status since DTCs cleared: Complete

:: Fuel System ::
  * Status since DTCs cleared: Complete

:: Comprehensive Component ::
  * Status since DTCs cleared: Complete

:: Catalyst ::
  * Status since DTCs cleared: Complete

:: Heated Catalyst ::
  * Status since DTCs cleared: NA

:: Evaporative System ::
  * Status since DTCs cleared: Incomplete

:: Secondary Air System ::
  * Status since DTCs cleared: NA

:: Gasoline Particulate Filter ::
  * Status since DTCs cleared: NA

:: Oxygen Sensor ::
  * Status since DTCs cleared: Complete

:: Oxygen Sensor Heater ::
  * Status since DTCs cleared: Complete

:: EGR and/or VVT System ::
  * Status since DTCs cleared: NA

Diagnostic information provided by OBD Torvane)"},
        // PID 41 stops answering while PID 01 answers: every monitor the ECU
        // supports says this cycle could not be read, not "NA".
        {"ReadinessThisCycleReadFails",
         "petrol_can",
         {},
         {{"0141", elmsim::FaultKind::NoData}},
         Report::Readiness,
         R"(Readiness Monitors (<time>)

:: Misfire ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: Fuel System ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: Comprehensive Component ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: Catalyst ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: Heated Catalyst ::
  * Status since DTCs cleared: NA
  * Status for this driving cycle: NA

:: Evaporative System ::
  * Status since DTCs cleared: Incomplete
  * Status for this driving cycle: Request timeout or failure

:: Secondary Air System ::
  * Status since DTCs cleared: NA
  * Status for this driving cycle: NA

:: Gasoline Particulate Filter ::
  * Status since DTCs cleared: NA
  * Status for this driving cycle: NA

:: Oxygen Sensor ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: Oxygen Sensor Heater ::
  * Status since DTCs cleared: Complete
  * Status for this driving cycle: Request timeout or failure

:: EGR and/or VVT System ::
  * Status since DTCs cleared: NA
  * Status for this driving cycle: NA

Diagnostic information provided by OBD Torvane)"},
        {"ReadinessReadFails",
         "petrol_can",
         {},
         {{"0101", elmsim::FaultKind::NoData}},
         Report::Readiness,
         R"(Readiness Monitors (<time>)

- Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        {"PetrolService06", "petrol_can", {}, {}, Report::Monitors, R"(Diagnostic Monitors (<time>)

:: Exhaust Gas Sensor Monitor Bank 1 - Sensor 1 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.075073 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.152 s -> Passed

:: Exhaust Gas Sensor Monitor Bank 1 - Sensor 2 ::
 * $07 - Minimum sensor voltage for test cycle (calculated): 0.058594 V -> Passed

:: Catalyst Monitor Bank 1 ::
 * $80 - Manufacturer Defined Test: 1043 counts -> Passed

:: EVAP Monitor (Cap Off / 0.150”) ::
 * $C0 - Manufacturer Defined Test: 3.00 Pa -> Passed

Diagnostic information provided by OBD Torvane)"},
        {"J1850OxygenSensors", "j1850", {}, {}, Report::Oxygen, R"(Oxygen Sensor Monitors (<time>)

:: Bank 1 - Sensor 1 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.575 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.288 s -> Passed
 * $07 - Minimum sensor voltage for test cycle (calculated): 0.075 V -> Failed

:: Bank 2 - Sensor 1 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.575 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.288 s -> Passed
 * $07 - Minimum sensor voltage for test cycle (calculated): 0.075 V -> Failed

Diagnostic information provided by OBD Torvane)"},
        {"NoService05", "petrol_can", {}, {}, Report::Oxygen, R"(Oxygen Sensor Monitors (<time>)

- Not supported by the Electronic Control Unit

Diagnostic information provided by OBD Torvane)"},
        {"CountersPresent", "petrol_can", {}, {}, Report::Performance, R"(Performance Counters (<time>)

 * OBD Monitoring Conditions Encountered Counts: 412
 * Ignition Cycle Counter: 1210
 * Catalyst Monitor Completion Counts Bank 1: 388
 * Catalyst Monitor Conditions Encountered Counts Bank 1: 412
 * Catalyst Monitor Completion Counts Bank 2: 388
 * Catalyst Monitor Conditions Encountered Counts Bank 2: 412
 * O2 Sensor Monitor Completion Counts Bank 1: 401
 * O2 Sensor Monitor Conditions Encountered Counts Bank 1: 412
 * O2 Sensor Monitor Completion Counts Bank 2: 399
 * O2 Sensor Monitor Conditions Encountered Counts Bank 2: 412
 * EVAP Monitor Completion Condition Counts: 215
 * EVAP Monitor Conditions Encountered Counts: 412
 * Secondary O2 Sensor Monitor Completion Counts Bank 1: 401
 * Secondary O2 Sensor Monitor Conditions Encountered Counts Bank 1: 412
 * Secondary O2 Sensor Monitor Completion Counts Bank 2: 399
 * Secondary O2 Sensor Monitor Conditions Encountered Counts Bank 2: 412

Diagnostic information provided by OBD Torvane)"},
        {"CountersAbsent",
         "petrol_can",
         [](elmsim::Scenario& s) {
             // Under service 09, info type 08 holds the counters of spark ignition engines and 0B
             // those of compression ignition engines. With both gone the report must say "Not
             // supported", whereas the case with failing service 09 reads must say "Request
             // timeout or failure".
             s.ecus[0].info.erase(0x08);
             s.ecus[0].info.erase(0x0B);
         },
         {},
         Report::Performance,
         R"(Performance Counters (<time>)

- Not supported by the Electronic Control Unit

Diagnostic information provided by OBD Torvane)"},
        // A read that fails is no proof that the ECU lacks the data.
        {"Service06ReadFails",
         "petrol_can",
         {},
         {{"06", elmsim::FaultKind::NoData}},
         Report::Monitors,
         R"(Diagnostic Monitors (<time>)

- Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        // One monitor ($21) does not answer: the others, then the failure
        // (the library does not say which monitor failed).
        {"Service06OneMonitorFails",
         "petrol_can",
         {},
         {{"0621", elmsim::FaultKind::NoData}},
         Report::Monitors,
         R"(Diagnostic Monitors (<time>)

:: Exhaust Gas Sensor Monitor Bank 1 - Sensor 1 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.075073 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.152 s -> Passed

:: Exhaust Gas Sensor Monitor Bank 1 - Sensor 2 ::
 * $07 - Minimum sensor voltage for test cycle (calculated): 0.058594 V -> Passed

:: EVAP Monitor (Cap Off / 0.150”) ::
 * $C0 - Manufacturer Defined Test: 3.00 Pa -> Passed

- Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        {"NoService06", "four_bank", {}, {}, Report::Monitors, R"(Diagnostic Monitors (<time>)

- Not supported by the Electronic Control Unit

Diagnostic information provided by OBD Torvane)"},
        {"Service05ReadFails",
         "j1850",
         {},
         {{"05", elmsim::FaultKind::NoData}},
         Report::Oxygen,
         R"(Oxygen Sensor Monitors (<time>)

- Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        // One test ($02) of Bank 1 - Sensor 2 does not answer: that location
        // keeps the tests read and says the read failed.
        {"Service05OneTestOfALocationFails",
         "kwp",
         {},
         {{"050202", elmsim::FaultKind::NoData}},
         Report::Oxygen,
         R"(Oxygen Sensor Monitors (<time>)

:: Bank 1 - Sensor 1 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.575 V -> Passed
 * $02 - Lean to rich sensor threshold voltage (constant): 0.100 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.288 s -> Passed
 * $06 - Lean to rich sensor switch time (calculated): 0.320 s -> Passed

:: Bank 1 - Sensor 2 ::
 * $01 - Rich to lean sensor threshold voltage (constant): 0.575 V -> Passed
 * $05 - Rich to lean sensor switch time (calculated): 0.288 s -> Passed
 * $06 - Lean to rich sensor switch time (calculated): 0.320 s -> Passed
 * Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
        {"CountersReadFail",
         "petrol_can",
         {},
         {{"09", elmsim::FaultKind::NoData}},
         Report::Performance,
         R"(Performance Counters (<time>)

- Request timeout or failure

Diagnostic information provided by OBD Torvane)"},
    };
    return cases;
}

// The parameter is an index into goldenCases() and not the row itself, so GoogleTest has only a
// number to copy and print.
class GoldenReportTest : public ReportTest, public testing::WithParamInterface<size_t> {};

// The order of the steps matters: the edit must precede the start of the simulator, and the faults
// must follow the connection.
TEST_P(GoldenReportTest, MatchesItsGoldenText)
{
    // The reference stays valid for the whole test, since the table is static and is never
    // changed.
    const GoldenCase& c = goldenCases()[GetParam()];
    // Loaded anew for each case, so the edit of one row cannot leak into another row that uses the
    // same car.
    elmsim::Scenario scenario = elmsim::Scenario::load(c.scenario);
    // Calling an empty std::function throws std::bad_function_call, and many rows have no edit.
    if (c.edit)
        c.edit(scenario);
    startSimulator(scenario);
    // A null result means that the connection succeeded. ASSERT ends the test here, as a report
    // without a connection would only add a misleading text difference.
    ASSERT_EQ(connectAdapter(), nullptr);
    // Injected any earlier, a fault such as the silent adapter could stop the connection itself,
    // and the case would never reach its report.
    for (const auto& fault : c.faults)
        injectFault(fault);
    const QString report = masked(build(c.report));
    // Setting the variable to any value, even an empty one, prints each report between two marker
    // lines. The text is already masked, so it has the form of the golden texts and can be
    // compared with them directly.
    if (std::getenv("TORVANE_PRINT_REPORTS"))
        std::cout << "=== " << c.name << "\n" << report.toStdString() << "\n=== end\n";
    // The expected bytes are decoded as UTF-8 because the texts hold characters outside ASCII: the
    // degree sign in "83 °C" is two bytes in the literal but one QChar in the report.
    EXPECT_EQ(report, QString::fromUtf8(c.expected));
}

// Range leaves out its end value, so the indexes run from 0 to size - 1 and a new row becomes a
// test without any change here.
INSTANTIATE_TEST_SUITE_P(Reports, GoldenReportTest, testing::Range<size_t>(0, goldenCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(goldenCases()[info.param].name);
                         });

} // namespace
