// The performance tracking page (service 09 in-use counters) over the real
// diagnostics repository and library and the simulated car on 127.0.0.1.

#include <QHeaderView>

#include "diagnosticspagetest.h"
#include "pages/diagnostics/performancetrackingview.h"
#include "qstringprinter.h"
#include "tvn/diagnosticsrepository.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class PerformanceTrackingViewTest : public DiagnosticsPageTest {
protected:
    void open(const char* scenario)
    {
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr);
        makePage([](IApplicationController* c, PageHeaderView* h, QWidget* p) {
            return new PerformanceTrackingView(c, h, p);
        });
        show();
        ASSERT_TRUE(waitLoaded());
    }
};

TEST_F(PerformanceTrackingViewTest, TheCountersInOrderAsPlainCounts)
{
    // CAN and the older J1850 bus (two counters a frame), spark-ignition set.
    const struct {
        const char* scenario;
        QStringList counts;
    } cases[] = {
        {"petrol_can", {"412", "1210", "388", "412", "388", "412", "401", "412", "399", "412",
                        "0",   "0",    "0",   "0",   "215", "412", "401", "412", "399", "412"}},
        {"j1850", {"120", "432", "98", "120", "0", "0", "110", "120", "0", "0", "0", "0", "0", "0", "87", "120"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.scenario);
        open(row.scenario);
        EXPECT_EQ(tree->columnCount(), 2);
        EXPECT_EQ(tree->headerItem()->text(0), " " + torvane::tr(TXT_Counter_Description) + " ");
        EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
        const auto counters = services().diagnosticsRepository()->getPerformanceCounters(false);
        ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(counters.size()));
        QStringList counts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            counts << tree->topLevelItem(i)->text(1).trimmed();
            EXPECT_EQ(tree->topLevelItem(i)->text(0).trimmed(), QString::fromStdString(counters[i]->name));
        }
        // The counts the simulated car holds, in its order, as plain decimal
        // numbers; the library leaves out the counters of unused pairs (0, 0).
        QStringList held = row.counts;
        held.removeAll("0");
        EXPECT_EQ(counts, held);
        EXPECT_EQ(tree->message(), QString());
        delete m_window;
        m_window = nullptr;
        disconnectAdapter();
    }
}

TEST_F(PerformanceTrackingViewTest, ACarWithoutCountersSaysNotSupported)
{
    open("kwp");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_supported_by_the_ECU));
    EXPECT_TRUE(refreshButton->isEnabled());
}

} // namespace
