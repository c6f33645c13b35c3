// What the diagnostic monitor, oxygen sensor and performance tracking pages
// share, one table over the three: the page shown while not connected (it
// says so) and then connected, a disconnect during a slow read, a second showing during a slow read, and
// the export. With the readiness page, the export after a refresh that
// failed.

#include <functional>

#include "diagnosticspagetest.h"
#include "pages/diagnostics/diagnosticmonitorview.h"
#include "pages/diagnostics/oxygensensorview.h"
#include "pages/diagnostics/performancetrackingview.h"
#include "pages/diagnostics/readinessmonitorview.h"
#include "qstringprinter.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/reporttext.h"

using namespace torvane;
using namespace torvane::test;

namespace {

struct MonitorPage {
    const char* name;
    const char* scenario;
    // The service of the page's requests.
    const char* service;
    std::function<QWidget*(IApplicationController*, PageHeaderView*, QWidget*)> make;
    std::function<QString(const std::shared_ptr<tvn::DiagnosticsRepository>&)> report;
};

const MonitorPage kPages[] = {
    {"DiagnosticMonitors", "petrol_can", "06",
     [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new DiagnosticMonitorView(c, h, p); },
     buildDiagnosticMonitorReport},
    {"OxygenSensors", "j1850", "05",
     [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new OxygenSensorView(c, h, p); },
     buildOxygenSensorMonitorReport},
    {"PerformanceTracking", "petrol_can", "09",
     [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new PerformanceTrackingView(c, h, p); },
     buildPerformanceTrackingReport},
};

class MonitorPagesTest : public DiagnosticsPageTest, public testing::WithParamInterface<size_t> {
protected:
    const MonitorPage& kind() const { return kPages[GetParam()]; }
    void makePage() { DiagnosticsPageTest::makePage(kind().make); }
    // Connects, shows the page once and returns its rows; the page's
    // requests of that read become slow.
    int firstRead(int latencyMs)
    {
        startSimulator(kind().scenario);
        EXPECT_EQ(connectAdapter(), nullptr);
        makePage();
        const size_t start = commandCount();
        show();
        EXPECT_TRUE(waitLoaded());
        for (const auto& command : commandsSince(start))
            if (command.rfind(kind().service, 0) == 0)
                simulator().engine().setLatency(command, latencyMs);
        return tree->topLevelItemCount();
    }
};

TEST_P(MonitorPagesTest, NotConnectedSaysSoAndEnablesNothing)
{
    makePage();
    show();
    processPendingEvents();
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));

    // Connected, a load clears the message and fills the table.
    startSimulator(kind().scenario);
    ASSERT_EQ(connectAdapter(), nullptr);
    showAgain();
    EXPECT_EQ(tree->message(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_GT(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), QString());
}

TEST_P(MonitorPagesTest, AFailedReadSaysSoNotNotSupported)
{
    const int rows = firstRead(0);
    ASSERT_GT(rows, 0);
    injectFault({kind().service, elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));

    // The car answers again: Refresh clears the message and shows the rows.
    clearFaults();
    refreshButton->click();
    EXPECT_EQ(tree->message(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), rows);
    EXPECT_EQ(tree->message(), QString());
}

TEST_P(MonitorPagesTest, ADisconnectDuringASlowReadBringsNothingBack)
{
    ASSERT_GT(firstRead(150), 0);
    refreshButton->click();
    processEventsUntil([] { return false; }, 60);
    disconnectAdapter();
    processEventsUntil([] { return false; }, 500);
    QThreadPool::globalInstance()->waitForDone(15000);
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_FALSE(ecuBox->isEnabled());
}

TEST_P(MonitorPagesTest, ASecondShowingDuringASlowReadDoublesNoRow)
{
    const int rows = firstRead(100);
    ASSERT_GT(rows, 0);
    showAgain();
    processEventsUntil([] { return false; }, 60);
    showAgain();
    emit header->ecuChanged();
    ASSERT_TRUE(waitLoaded());
    QThreadPool::globalInstance()->waitForDone(15000);
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(tree->topLevelItemCount(), rows);
}

TEST_P(MonitorPagesTest, ExportWritesTheBuildersTextAndOneLineEnd)
{
    ASSERT_GT(firstRead(0), 0);
    const QString saved = exportedReport();
    ASSERT_FALSE(saved.isEmpty());
    const QString expected = kind().report(services().diagnosticsRepository()) + "\n";
    // The heading carries the time of the build.
    EXPECT_EQ(saved.mid(saved.indexOf('\n')), expected.mid(expected.indexOf('\n')));
    EXPECT_FALSE(saved.endsWith("\n\n"));
    EXPECT_FALSE(saved.contains(torvane::tr(TXT_Not_supported_by_the_ECU)));
}

// After a good read, a Refresh that fails: the tab says the read failed, and
// so does the saved report, never the rows read before as if current.
struct FailedRefreshPage {
    const char* name;
    const char* scenario;
    // The request that stops answering.
    const char* request;
    std::function<QWidget*(IApplicationController*, PageHeaderView*, QWidget*)> make;
};

const FailedRefreshPage kFailedRefreshPages[] = {
    {"Readiness", "petrol_can", "0101",
     [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new ReadinessMonitorView(c, h, p); }},
    {kPages[0].name, kPages[0].scenario, kPages[0].service, kPages[0].make},
    {kPages[1].name, kPages[1].scenario, kPages[1].service, kPages[1].make},
    {kPages[2].name, kPages[2].scenario, kPages[2].service, kPages[2].make},
};

class FailedRefreshExportTest : public DiagnosticsPageTest, public testing::WithParamInterface<size_t> {};

TEST_P(FailedRefreshExportTest, TheReportSaysWhatTheTabSays)
{
    const FailedRefreshPage& kind = kFailedRefreshPages[GetParam()];
    startSimulator(kind.scenario);
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(kind.make);
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_GT(tree->topLevelItemCount(), 0);

    injectFault({kind.request, elmsim::FaultKind::NoData});
    refreshButton->click();
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && tree->message() == failure; }, 20000));

    const QString saved = exportedReport();
    ASSERT_FALSE(saved.isEmpty());
    // Below the heading: the failure and the closing line, nothing else.
    EXPECT_EQ(saved.mid(saved.indexOf('\n')), "\n" + reportNoticeLine(failure) + reportClosingLine() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedRefreshExportTest, testing::Range<size_t>(0, std::size(kFailedRefreshPages)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return kFailedRefreshPages[info.param].name;
                         });

INSTANTIATE_TEST_SUITE_P(Pages, MonitorPagesTest, testing::Range<size_t>(0, std::size(kPages)),
                         [](const testing::TestParamInfo<size_t>& info) { return kPages[info.param].name; });

} // namespace
