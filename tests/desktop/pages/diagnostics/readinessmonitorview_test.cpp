// The readiness monitors page over the program's own controller, the real
// diagnostics repository and library, and the simulated car on 127.0.0.1:
// the monitors of spark and compression engines with both statuses, the
// unsupported rows, a missing this-cycle status, failed reads (also in
// Polish in a small window), disconnects, overlapping loads, the export, and
// the pairing of the two lists.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "languageguard.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "pagefixture.h"
#include "pages/diagnostics/readinessmonitorview.h"
#include "pages/diagnostics/readinessmonitorviewmodel.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "showntooltip.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/style/resources.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/elidinglabel.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class ReadinessMonitorViewTest : public PageFixture {
protected:
    ~ReadinessMonitorViewTest() override
    {
        setSaveFileDialog({});
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    void makePage(const QSize& size = {1000, 600})
    {
        m_window = makePageWindow(size, [this](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new ReadinessMonitorView(controller(), pageHeader, parent);
        });
        tree = page->findChild<CTreeWidget*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    bool loaded() const { return refreshButton->isEnabled(); }
    bool waitLoaded()
    {
        return processEventsUntil([&] { return loaded(); }, 20000);
    }
    // A status cell: "icon-file text" ("- NA" without icon); "" without a cell.
    QString cell(int row, int column) const
    {
        QWidget* widget = tree->itemWidget(tree->topLevelItem(row), column);
        if (!widget)
            return QString();
        const auto labels = widget->findChildren<QLabel*>();
        if (labels.size() != 2)
            return QStringLiteral("?");
        const bool icon = !labels[0]->pixmap().isNull();
        return (icon ? QStringLiteral("icon ") : QStringLiteral("- ")) + labels[1]->text();
    }
    // "name | since reset | this cycle" per row.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0).trimmed() + " | " + cell(i, 1) + " | " + cell(i, 2);
        return out;
    }
    void chooseEcu(uint32_t id)
    {
        ASSERT_TRUE(processEventsUntil([&] { return ecuBox->findData(QVariant::fromValue(id)) >= 0; }));
        const int index = ecuBox->findData(QVariant::fromValue(id));
        ecuBox->setCurrentIndex(index);
        emit ecuBox->activated(index);
    }

    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    ReadinessMonitorView* page = nullptr;
    CTreeWidget* tree = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

// A page window of this size gives the readiness tab the room (732x425) the
// main window gives it at the size of its first start in Polish (845x561),
// under the program's style sheet.
const QSize kFirstStartPage(754, 487);

const QString kDone = QStringLiteral("icon Complete");
const QString kNotDone = QStringLiteral("icon Incomplete");
const QString kOff = QStringLiteral("icon Disabled");
const QString kNa = QStringLiteral("- NA");

// The petrol car's rows. PID 01 07 65 04: spark, misfire/fuel/components
// complete; catalyst, evaporative (incomplete), oxygen sensor and its heater
// supported. This cycle's cell is `evaporative` for the evaporative test and
// `thisCycle` for every other supported monitor.
QStringList petrolRows(const QString& thisCycle, const QString& evaporative)
{
    return {
        "Misfire | " + kDone + " | " + thisCycle,
        "Fuel System | " + kDone + " | " + thisCycle,
        "Comprehensive Component | " + kDone + " | " + thisCycle,
        "Catalyst | " + kDone + " | " + thisCycle,
        "Heated Catalyst |  | ",
        "Evaporative System | " + kNotDone + " | " + evaporative,
        "Secondary Air System |  | ",
        "Gasoline Particulate Filter |  | ",
        "Oxygen Sensor | " + kDone + " | " + thisCycle,
        "Oxygen Sensor Heater | " + kDone + " | " + thisCycle,
        "EGR and/or VVT System |  | ",
    };
}

TEST_F(ReadinessMonitorViewTest, ThePetrolCarsMonitorsSinceResetAndThisCycle)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());

    EXPECT_EQ(tree->columnCount(), 3);
    EXPECT_EQ(tree->headerItem()->text(0), " " + torvane::tr(TXT_Monitor_description) + " ");
    EXPECT_EQ(tree->headerItem()->text(1), " " + torvane::tr(TXT_Status_since_DTC_cleared) + " ");
    EXPECT_EQ(tree->headerItem()->text(2), " " + torvane::tr(TXT_Status_this_cycle) + " ");
    ASSERT_NE(page->findChild<HelpWidget*>(), nullptr);
    EXPECT_EQ(page->findChild<HelpWidget*>()->toolTip(), torvane::tr(TXT_Help_readiness_monitors));

    // PID 41 00 07 61 00: the evaporative test disabled this cycle.
    EXPECT_EQ(rows(), petrolRows(kDone, kOff));
    // With room, the statuses' columns hold their titles and cells whole;
    // the names take the rest.
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column : {1, 2}) {
        const int width = tree->header()->sectionSize(column);
        EXPECT_GE(width, tree->header()->sectionSizeHint(column)) << column;
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            if (QWidget* cell = tree->itemWidget(tree->topLevelItem(row), column)) {
                EXPECT_GE(width, cell->sizeHint().width()) << column << " " << row;
            }
        }
    }
    EXPECT_EQ(tree->header()->sectionPosition(2) + tree->header()->sectionSize(2), tree->viewport()->width());
    EXPECT_EQ(tree->message(), QString());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(ecuBox->isEnabled());

    // Status 3: greyed, unselectable, the tip on every column.
    QTreeWidgetItem* heated = tree->topLevelItem(4);
    EXPECT_EQ(heated->flags(), Qt::NoItemFlags);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(heated->toolTip(column), torvane::tr(TXT_Not_supported_by_the_ECU));
    QTreeWidgetItem* misfire = tree->topLevelItem(0);
    EXPECT_NE(misfire->flags(), Qt::NoItemFlags);
    EXPECT_EQ(misfire->toolTip(0), QString());
    EXPECT_EQ(misfire->sizeHint(1).height(), 28);
    EXPECT_GT(misfire->sizeHint(1).width(), 0);

    // The transmission unit: no PID 41 ("NA" this cycle), only the
    // component monitor supported.
    chooseEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && rows().value(2).startsWith("Comprehensive"); }));
    EXPECT_EQ(rows().value(2), "Comprehensive Component | " + kDone + " | " + kNa);
    EXPECT_EQ(rows().value(0), "Misfire |  | ");
}

TEST_F(ReadinessMonitorViewTest, TheDieselCarsCompressionMonitors)
{
    startSimulator("diesel_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0).trimmed();
    EXPECT_EQ(names,
              (QStringList{"Misfire", "Fuel System", "Comprehensive Component", "NMHC Catalyst", "NOx Aftertreatment",
                           "Boost Pressure", "Exhaust Gas Sensor", "PM filter", "EGR and/or VVT System"}));
}

TEST_F(ReadinessMonitorViewTest, AFailedReadSaysSoAndNeverComplete)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    injectFault({"0101", elmsim::FaultKind::NoData});
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));

    // The car answers again: Refresh clears the message and shows the rows.
    clearFaults();
    refreshButton->click();
    EXPECT_EQ(tree->message(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 11);
    EXPECT_EQ(tree->message(), QString());

    // A disconnect replaces the message: the link is gone, not the answer.
    injectFault({"0101", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));
    disconnectAdapter();
    processPendingEvents();
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
}

// After a good read, PID 41 (which the car supports) stops answering: the
// rows stay, every supported monitor's this-cycle cell says the read failed
// rather than "NA", and so does the report. A monitor the ECU does not
// support stays without status (NA in the report).
TEST_F(ReadinessMonitorViewTest, AFailedThisCycleReadIsNoNA)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(rows().value(0), "Misfire | " + kDone + " | " + kDone);

    injectFault({"0141", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    const QString failed = "- " + failure;
    EXPECT_EQ(rows(), petrolRows(failed, failed));
    // The rows are read: no message over them.
    EXPECT_EQ(tree->message(), QString());

    const QString saved = exportedReport(exportButton);
    ASSERT_FALSE(saved.isEmpty());
    const QString since = "  * " + torvane::tr(TXT_Status_since_DTC_cleared) + ": ";
    const QString cycle = "  * " + torvane::tr(TXT_Status_this_cycle) + ": ";
    EXPECT_TRUE(saved.contains(":: Misfire ::\n" + since + "Complete\n" + cycle + failure + "\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(":: Evaporative System ::\n" + since + "Incomplete\n" + cycle + failure + "\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(":: Heated Catalyst ::\n" + since + "NA\n" + cycle + "NA\n")) << saved.toStdString();
    EXPECT_EQ(saved.count(cycle + failure), 7) << saved.toStdString();

    // The car answers again: Refresh shows this cycle's statuses.
    clearFaults();
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(rows().value(5), "Evaporative System | " + kNotDone + " | " + kOff);
}

// In Polish, whose texts run longest, with the room the main window leaves
// the tab at the size of its first start (845x561, the smallest its pages
// leave it): the failure in every this-cycle cell gives way to the
// monitors' names. Each name is drawn whole (its cell, less the delegate's
// margins, holds the name's advance in the tree's font); each failure is
// cut within its column, the whole text in its tool tip. With room, the
// failure is drawn whole, within the margin the delegate keeps around a
// cell widget.
TEST_F(ReadinessMonitorViewTest, AFailedThisCycleReadLeavesTheNamesWholeAtTheFirstStartSize)
{
    LanguageGuard polish(19);
    // The cells' margins as the program's style sheet draws them.
    struct StyleSheet {
        StyleSheet() { qApp->setStyleSheet(programStyleSheet(false)); }
        ~StyleSheet() { qApp->setStyleSheet(QString()); }
    } styleSheet;
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(kFirstStartPage);
    show();
    ASSERT_TRUE(waitLoaded());
    injectFault({"0141", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    ASSERT_EQ(cell(0, 2), "- " + failure);
    // Laid out and painted as the user sees it.
    ASSERT_FALSE(m_window->grab().isNull());

    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const QFontMetrics metrics(tree->font());
    const int failureColumn = tree->header()->sectionViewportPosition(2) + tree->header()->sectionSize(2);
    int cut = 0;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        const QModelIndex name = tree->model()->index(row, 0);
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_GE(tree->visualRect(name).width() - 2 * margin, metrics.horizontalAdvance(item->text(0)));
        QWidget* cell = tree->itemWidget(item, 2);
        if (!cell)
            continue;
        auto* text = cell->findChild<ElidingLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), failure);
        EXPECT_LE(text->mapTo(tree->viewport(), text->rect().topRight()).x(), failureColumn);
        if (text->shownText() != failure) {
            ++cut;
            EXPECT_EQ(showToolTip(text).text, failure);
        }
    }
    // The room is short: the failure, not the names, was cut.
    EXPECT_GT(cut, 0);

    // With the room of a wide window, each failure is drawn whole again.
    m_window->resize(1366, 700);
    ASSERT_FALSE(m_window->grab().isNull());
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (QWidget* cell = tree->itemWidget(tree->topLevelItem(row), 2)) {
            EXPECT_EQ(cell->findChild<ElidingLabel*>()->shownText(), failure) << row;
        }
    }
}

TEST_F(ReadinessMonitorViewTest, NotConnectedAndADisconnectDuringALoad)
{
    makePage();
    show();
    processPendingEvents();
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));

    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    simulator().engine().setLatency("0101", 400);
    m_window->hide();
    show();
    // The load has started: no message over it.
    EXPECT_EQ(tree->message(), QString());
    processEventsUntil([] { return false; }, 50);
    disconnectAdapter();
    processEventsUntil([] { return false; }, 600);
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_FALSE(ecuBox->isEnabled());
}

TEST_F(ReadinessMonitorViewTest, OverlappingLoadsNeverDoubleTheRows)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    simulator().engine().setLatency("0101", 300);
    show();
    processEventsUntil([] { return false; }, 50);
    m_window->hide();
    show();
    emit header->ecuChanged();
    ASSERT_TRUE(waitLoaded());
    processEventsUntil([] { return false; }, 700);
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 11);
}

TEST_F(ReadinessMonitorViewTest, ExportWritesTheReadinessReport)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    QTemporaryDir dir;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return dir.filePath("Ready.TXT"); });
    exportButton->click();
    const QString path = dir.filePath("Ready.TXT");
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(path) && QFile(path).size() > 0; }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    const QString expected = buildReadinessMonitorReport(services().diagnosticsRepository()) + "\n";
    EXPECT_EQ(saved.mid(saved.indexOf('\n')), expected.mid(expected.indexOf('\n')));
    EXPECT_TRUE(saved.contains(":: Evaporative System ::\n  * " + torvane::tr(TXT_Status_since_DTC_cleared) +
                               ": Incomplete\n  * " + torvane::tr(TXT_Status_this_cycle) + ": Disabled\n"));
}

TEST_F(ReadinessMonitorViewTest, ItemsPairTheListsByExactNameFirstMatchWins)
{
    // Records are made only by the library: hand-made ones are copies of a
    // record it read, with the name and status of the case.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    const auto read = services().diagnosticsRepository()->getReadinessMonitorsSinceReset(true);
    ASSERT_FALSE(read.empty());
    const auto monitor = [&](const std::string& name, int status) {
        auto model = std::make_shared<obd::ReadinessMonitorDataModel>(*read.front());
        model->name = name;
        model->status = status;
        return model;
    };
    const ReadinessMonitorViewModel::Monitors sinceReset = {monitor("Misfire", 0), monitor("Catalyst", 1),
                                                            monitor("Oxygen Sensor", 3), monitor("EGR", 0)};
    const ReadinessMonitorViewModel::Monitors thisCycle = {
        monitor("Catalyst", 2),      monitor("Catalyst", 0), monitor("Misfire", 1),
        monitor("Oxygen Sensor", 0), monitor("egr", 0),      monitor("Boost Pressure", 0),
    };
    const auto items = ReadinessMonitorViewModel::buildItemViewModels(sinceReset, thisCycle);
    const struct {
        const char* name;
        bool supported;
        const char* sinceReset;
        const char* thisCycle;
        const char* thisCycleIcon;
    } expected[] = {
        {"Misfire", true, "Complete", "Incomplete", ":/image/icon_not_ready.png"},
        {"Catalyst", true, "Incomplete", "Disabled", ":/image/icon_disabled.png"},
        {"Oxygen Sensor", false, "NA", "Complete", ":/image/icon_ready.png"},
        // "egr" is another name: no this-cycle status.
        {"EGR", true, "Complete", "NA", ""},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->name, expected[i].name);
        EXPECT_EQ(items[i]->supported, expected[i].supported) << i;
        EXPECT_EQ(items[i]->sinceResetStatus, expected[i].sinceReset) << i;
        EXPECT_EQ(items[i]->thisCycleStatus, expected[i].thisCycle) << i;
        EXPECT_EQ(items[i]->thisCycleIcon, expected[i].thisCycleIcon) << i;
    }
    // This cycle unread (no list): the failure for a supported monitor; an
    // unsupported one has no status in any cycle.
    const auto unread = ReadinessMonitorViewModel::buildItemViewModels(sinceReset, {}, true);
    ASSERT_EQ(unread.size(), std::size(expected));
    for (size_t i = 0; i < unread.size(); ++i) {
        EXPECT_EQ(unread[i]->sinceResetStatus, expected[i].sinceReset) << i;
        EXPECT_EQ(unread[i]->thisCycleStatus,
                  expected[i].supported ? torvane::tr(TXT_Request_timeout_or_failure) : QString("NA"))
            << i;
        EXPECT_EQ(unread[i]->thisCycleIcon, QString()) << i;
    }
    EXPECT_TRUE(ReadinessMonitorViewModel::buildItemViewModels({}, thisCycle).empty());
    EXPECT_EQ(ReadinessMonitorViewModel::buildItemViewModels(sinceReset, {}).back()->thisCycleStatus, "NA");
}

} // namespace
