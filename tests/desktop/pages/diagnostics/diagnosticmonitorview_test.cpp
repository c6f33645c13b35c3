// The diagnostic monitors page (service 06) over the real diagnostics
// repository and library and the simulated car on 127.0.0.1: monitors and
// tests with units, failed and not completed tests, the older buses' tests
// with one limit, a monitor without tests, a car without monitors, one
// monitor whose read fails while the others answer, and the names whole in
// the room of the window's first start in English, Polish and German.

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include <ostream>

#include "diagnosticspagetest.h"
#include "languageguard.h"
#include "pages/diagnostics/diagnosticmonitorview.h"
#include "qstringprinter.h"
#include "showntooltip.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/reporttext.h"
#include "ui/style/resources.h"
#include "ui/widgets/elidinglabel.h"
#include "ui/widgets/helpwidget.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class DiagnosticMonitorViewTest : public DiagnosticsPageTest {
protected:
    void makePage(const QSize& size = {1000, 600})
    {
        DiagnosticsPageTest::makePage(
            [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new DiagnosticMonitorView(c, h, p); },
            size);
    }
    // Loads the scenario and shows the page.
    void open(const elmsim::Scenario& scenario)
    {
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr);
        makePage();
        show();
        ASSERT_TRUE(waitLoaded());
    }
    QTreeWidgetItem* test(int monitor, int index) const { return tree->topLevelItem(monitor)->child(index); }
};

TEST_F(DiagnosticMonitorViewTest, ThePetrolCarsMonitorsAndTests)
{
    open(elmsim::Scenario::load("petrol_can"));
    EXPECT_EQ(tree->columnCount(), 5);
    EXPECT_EQ(tree->headerItem()->text(4), " " + torvane::tr(TXT_Result) + " ");
    EXPECT_TRUE(tree->rootIsDecorated());
    ASSERT_NE(page->findChild<HelpWidget*>(), nullptr);
    EXPECT_EQ(page->findChild<HelpWidget*>()->toolTip(), torvane::tr(TXT_Help_onboard_monitoring));

    // One expanded row per monitor in the repository's order, its tests under it.
    const auto monitors = services().diagnosticsRepository()->getDiagnosticMonitors(false);
    ASSERT_EQ(monitors.size(), 4u);
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    const int tests[] = {2, 1, 1, 1};
    const char* ids[] = {"$01", "$07", "$80", "$C0"};
    for (int i = 0; i < 4; ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        EXPECT_EQ(row->text(0).trimmed(), QString::fromStdString(monitors[i]->name));
        EXPECT_EQ(texts(row, 5).mid(1), (QStringList{"", "", "", ""}));
        EXPECT_TRUE(row->isExpanded());
        ASSERT_EQ(row->childCount(), tests[i]);
        EXPECT_TRUE(row->child(0)->text(0).trimmed().startsWith(QString(ids[i]) + " - ")) << i;
        for (int t = 0; t < row->childCount(); ++t) {
            EXPECT_EQ(cell(row->child(t), 4), "icon " + torvane::tr(TXT_Passed));
            EXPECT_EQ(row->child(t)->sizeHint(4).height(), 28);
        }
    }
    // $01: 615 x 0.122 mV... each value and limit carries the unit label.
    const QStringList first = texts(test(0, 0), 4);
    for (int c = 1; c < 4; ++c) {
        EXPECT_NE(first[c], "-");
        EXPECT_TRUE(first[c].contains(QLatin1Char(' '))) << first[c].toStdString();
    }
    EXPECT_EQ(first[1].section(' ', 1), first[2].section(' ', 1));
    EXPECT_EQ(tree->message(), QString());
    // With room, the values', limits' and results' columns hold their
    // titles and cells whole; the names take the rest.
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column = 1; column < 5; ++column) {
        const int width = tree->header()->sectionSize(column);
        EXPECT_GE(width, tree->header()->sectionSizeHint(column)) << column;
        for (int i = 0; i < 4; ++i) {
            for (int t = 0; t < tree->topLevelItem(i)->childCount(); ++t)
                EXPECT_FALSE(tree->cutsText(tree->indexFromItem(test(i, t), column))) << column << " " << i;
        }
    }
    EXPECT_EQ(tree->header()->sectionPosition(4) + tree->header()->sectionSize(4), tree->viewport()->width());
}

TEST_F(DiagnosticMonitorViewTest, FailedAndNotCompletedTests)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    auto& monitors = scenario.ecus[0].monitors;
    monitors[0x01][0].value = 950; // above its maximum of 900
    monitors[0x01][1] = {0x05, 0x10, 0, 0, 0};
    open(scenario);
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(cell(test(0, 0), 4), "icon " + torvane::tr(TXT_Failed));
    EXPECT_EQ(cell(test(0, 1), 4), "icon " + torvane::tr(TXT_Not_completed));
    const auto pixmap = [&](QTreeWidgetItem* row) {
        return tree->itemWidget(row, 4)->findChildren<QLabel*>()[0]->pixmap().toImage();
    };
    EXPECT_EQ(pixmap(test(0, 0)), QPixmap(":/image/icon_not_ready.png").toImage());
    EXPECT_EQ(pixmap(test(0, 1)), QPixmap(":/image/icon_disabled.png").toImage());
}

TEST_F(DiagnosticMonitorViewTest, TheOlderBusesTestsCarryOneLimit)
{
    open(elmsim::Scenario::load("j1850"));
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int t = 0; t < tree->topLevelItem(i)->childCount(); ++t)
            rows << texts(test(i, t), 4).join(" | ");
    ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    for (const QString& row : rows) {
        const QStringList cells = row.split(" | ");
        // The value and exactly one of the limits.
        EXPECT_NE(cells[1], "-") << row.toStdString();
        EXPECT_EQ((cells[2] == "-") + (cells[3] == "-"), 1) << row.toStdString();
    }
}

TEST_F(DiagnosticMonitorViewTest, ACarWithoutMonitorsSaysNotSupported)
{
    open(elmsim::Scenario::load("four_bank"));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_supported_by_the_ECU));
    EXPECT_TRUE(exportButton->isEnabled());
    refreshButton->click();
    EXPECT_EQ(tree->message(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_supported_by_the_ECU));
}

// The catalyst monitor ($21) stops answering while the others answer: the
// monitors read stay listed, the tab and the saved report say that the read
// failed, and a read that succeeds again, or a lost link, takes the notice
// away.
TEST_F(DiagnosticMonitorViewTest, AMonitorThatFailsLeavesTheOthersShownAndSaysSo)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    injectFault({"0621", elmsim::FaultKind::NoData});
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0).trimmed();
        return out;
    };
    ASSERT_EQ(names().size(), 3) << names().join(", ").toStdString();
    EXPECT_EQ(names().mid(0, 2), (QStringList{"Exhaust Gas Sensor Monitor Bank 1 - Sensor 1",
                                              "Exhaust Gas Sensor Monitor Bank 1 - Sensor 2"}));
    EXPECT_TRUE(names()[2].startsWith("EVAP Monitor")) << names()[2].toStdString();
    EXPECT_EQ(test(2, 0)->text(0).trimmed().left(4), "$C0 ");
    // The rows are read: no message over them, the notice over the table.
    EXPECT_EQ(tree->message(), QString());
    EXPECT_EQ(notice(), failure);
    EXPECT_TRUE(exportButton->isEnabled());

    // The report lists the monitors read, then says the read failed.
    const QString saved = exportedReport();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.contains(":: Exhaust Gas Sensor Monitor Bank 1 - Sensor 2 ::\n")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("Catalyst")) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(" -> Passed\n" + reportNoticeLine(failure) + reportClosingLine() + "\n"))
        << saved.toStdString();

    // The car answers again: every monitor, and no notice.
    clearFaults();
    refreshButton->click();
    EXPECT_EQ(notice(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(notice(), QString());
    EXPECT_FALSE(exportedReport().contains(failure));

    // Nor does the notice outlive the link.
    injectFault({"0621", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(notice(), failure);
    disconnectAdapter();
    processPendingEvents();
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
}

// A page window of these sizes gives the tab the room the main window gives
// it at the size of its first start in each language (English 791x561,
// Polish 845x561, German 856x561), under the program's style sheet.
struct FirstStart {
    int language;
    const char* name;
    QSize page;
};

void PrintTo(const FirstStart& size, std::ostream* out)
{
    *out << size.name;
}

class DiagnosticMonitorFirstStartTest : public DiagnosticMonitorViewTest,
                                        public ::testing::WithParamInterface<FirstStart> {};

// At the size of the window's first start the monitors' and tests' names
// are drawn whole (each name's cell, less the delegate's margins, holds the
// name's advance in the tree's font), the two oxygen sensors' monitors told
// apart; a value, limit or result its column cuts shows its whole text in
// its tool tip, and so does a title its column cuts.
TEST_P(DiagnosticMonitorFirstStartTest, TheNamesStayWhole)
{
    struct StyleSheet {
        StyleSheet() { qApp->setStyleSheet(programStyleSheet(false)); }
        ~StyleSheet() { qApp->setStyleSheet(QString()); }
    } styleSheet;
    LanguageGuard language(GetParam().language);
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(GetParam().page);
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    // Laid out and painted as the user sees it.
    ASSERT_FALSE(m_window->grab().isNull());

    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const QFontMetrics metrics(tree->font());
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        rows.push_back(tree->topLevelItem(i));
        for (int t = 0; t < tree->topLevelItem(i)->childCount(); ++t)
            rows.push_back(test(i, t));
    }
    for (QTreeWidgetItem* row : rows) {
        SCOPED_TRACE(row->text(0).toStdString());
        const QModelIndex name = tree->indexFromItem(row, 0);
        EXPECT_GE(tree->visualRect(name).width() - 2 * margin, metrics.horizontalAdvance(row->text(0)));
        EXPECT_FALSE(tree->cutsText(name));
        for (int column = 1; column < 4; ++column) {
            const QModelIndex cell = tree->indexFromItem(row, column);
            if (tree->cutsText(cell))
                EXPECT_EQ(showItemToolTip(tree, cell).text, row->text(column).trimmed()) << column;
        }
        if (QWidget* result = tree->itemWidget(row, 4)) {
            auto* text = result->findChild<ElidingLabel*>();
            ASSERT_NE(text, nullptr);
            if (text->shownText() != text->text())
                EXPECT_EQ(showToolTip(text).text, text->text());
        }
    }
    QHeaderView* header = tree->header();
    for (int column = 1; column < 5; ++column) {
        if (header->sectionSize(column) < header->sectionSizeHint(column)) {
            EXPECT_EQ(showToolTipAt(header->viewport(), {header->sectionViewportPosition(column) + 4, 4}).text,
                      tree->headerItem()->text(column).trimmed())
                << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DiagnosticMonitorFirstStartTest,
                         ::testing::Values(FirstStart{0, "English", {700, 487}}, FirstStart{19, "Polish", {754, 487}},
                                           FirstStart{3, "German", {765, 487}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
