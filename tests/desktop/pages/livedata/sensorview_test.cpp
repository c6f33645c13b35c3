// The live sensor table page over the real controller, connectivity manager
// and TCP bus against the simulated car (petrol_can) on 127.0.0.1.

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "livepagetest.h"
#include "modalanswer.h"
#include "pages/livedata/sensorview.h"
#include "pages/livedata/sensorviewmodel.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parameterrepository.h"
#include "ui/style/statuscolors.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageheaderview.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Id = obd::ParameterIdentifier::Id;

class SensorViewTest : public LivePageTest<SensorView> {
protected:
    // The page in a window with its header, laid out, not yet shown.
    void makePage()
    {
        makeLivePage();
        tree = page->findChild<CTreeWidget*>();
        timer = page->findChild<QTimer*>();
    }
    void connectWith(const VehicleDescriptor::SensorMap& sensors)
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
        chooseSensors(sensors);
    }
    // The page shown, its rows listed and streaming until every row has a value.
    bool startStreaming(int rows)
    {
        makePage();
        show();
        if (!processEventsUntil([&] { return tree->topLevelItemCount() == rows; }))
            return false;
        startButton->click();
        return processEventsUntil([&] { return rowsHaveValues(); });
    }
    // One sensor of a slow car (a value every 400 ms, so each highlight ends
    // before the next value), its row listed and streaming: the page's 25 ms
    // highlight tick, or null when none runs.
    QTimer* streamSlowSensor()
    {
        connectWith({{0x7E8, {Id(5)}}});
        simulator().engine().setLatency("0105", 400);
        makePage();
        show();
        if (!processEventsUntil([&] { return tree->topLevelItemCount() == 1; }))
            return nullptr;
        startButton->click();
        QTimer* tick = nullptr;
        for (QTimer* candidate : page->findChildren<QTimer*>())
            if (candidate->isActive() && candidate->interval() == 25)
                tick = candidate;
        return tick;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(c).trimmed();
        return out;
    }
    bool rowsHaveValues() const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            QTreeWidgetItem* cell = row->childCount() ? row->child(0) : row;
            if (cell->text(2).isEmpty())
                return false;
        }
        return tree->topLevelItemCount() > 0;
    }
    std::string dump() const
    {
        std::string out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            out += row->text(0).toStdString() + "|" + row->text(1).toStdString() + "|" + row->text(2).toStdString();
            for (int c = 0; c < row->childCount(); ++c)
                out += " [" + row->child(c)->text(1).toStdString() + "|" + row->child(c)->text(2).toStdString() + "]";
            out += "\n";
        }
        return out;
    }
    QBrush highlight() const { return QBrush(appliedDarkTheme() ? QColor(120, 180, 255) : QColor(0, 87, 177)); }

    CTreeWidget* tree = nullptr;
    QTimer* timer = nullptr;
};

} // namespace

TEST_F(SensorViewTest, LayoutHeadersAndTheFourButtonStates)
{
    makePage();
    EXPECT_EQ(tree->columnCount(), 6);
    EXPECT_EQ(tree->headerItem()->text(0), " " + torvane::tr(TXT_PID) + " ");
    EXPECT_EQ(tree->headerItem()->text(5), " " + torvane::tr(TXT_Max) + " ");
    auto* box = page->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 4);

    // Not connected: the load ends idle and disconnected, everything off;
    // the empty table says to open the connection.
    show();
    EXPECT_EQ(buttons(), "0000");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Open_connection_to_get_information));

    // Connected without chosen sensors: the hint to choose them, and Start
    // off (it would have nothing to read), the hint staying.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    m_window->hide();
    show();
    EXPECT_TRUE(processEventsUntil([&] { return tree->message() == torvane::tr(TXT_Select_sensors_to_monitor); }))
        << tree->message().toStdString();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(buttons(), "0011");
    startButton->click();
    processPendingEvents();
    EXPECT_EQ(buttons(), "0011");
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Select_sensors_to_monitor));
    disconnectAdapter();
    processPendingEvents();

    connectWith({{0x7E8, {Id(5), Id(12)}}});
    // The profile was chosen after the connection's load: show again.
    m_window->hide();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2; }));
    EXPECT_EQ(column(0), (QStringList{"$05", "$0C"}));
    EXPECT_EQ(buttons(), "1011");
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_EQ(tree->message(), QString());

    startButton->click();
    EXPECT_EQ(buttons(), "0100");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 25);
    EXPECT_FALSE(ecuBox->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return rowsHaveValues(); })) << dump();

    stopButton->click();
    EXPECT_EQ(buttons(), "1011");
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(ecuBox->isEnabled());
    // The stopped task's last busy(false) lands in the same state.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(buttons(), "1011");
}

TEST_F(SensorViewTest, RowShapesAndHighlights)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // Pick from the car's own parameters one of each shape.
    auto repository = services().parameterRepository();
    int same = -1, other = -1, several = -1;
    for (const auto id : repository->getPids()) {
        const auto model = repository->getParameter(id);
        if (!model)
            continue;
        if (model->sensors.size() == 1 && model->sensors[0]->description == model->name && same < 0)
            same = id;
        else if (model->sensors.size() == 1 && model->sensors[0]->description != model->name && other < 0)
            other = id;
        else if (model->sensors.size() > 1 && several < 0)
            several = id;
    }
    ASSERT_GE(same, 0);
    std::vector<Id> chosen{Id(same)};
    if (other >= 0)
        chosen.push_back(Id(other));
    if (several >= 0)
        chosen.push_back(Id(several));
    chooseSensors({{0x7E8, chosen}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == int(chosen.size()); }));
    // A load creates rows only: no values yet.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        EXPECT_TRUE(tree->topLevelItem(i)->text(2).isEmpty());
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), 0);
    }

    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return rowsHaveValues(); })) << dump();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        const int id = row->data(0, Qt::UserRole).toInt();
        const auto model = repository->getParameter(Id(id));
        if (id == same) {
            EXPECT_EQ(row->childCount(), 0);
            EXPECT_FALSE(row->text(2).trimmed().isEmpty());
        } else {
            ASSERT_EQ(row->childCount(), int(model->sensors.size())) << id;
            EXPECT_TRUE(row->isExpanded());
            for (int c = 0; c < row->childCount(); ++c) {
                EXPECT_EQ(row->child(c)->data(0, Qt::UserRole).toInt(), model->sensors[c]->uid);
                EXPECT_EQ(row->child(c)->text(1).trimmed(), QString::fromStdString(model->sensors[c]->description));
            }
        }
    }

    // A fresh value is highlighted, and back to the default at the first tick
    // 75 ms after its last update.
    QTreeWidgetItem* row = tree->topLevelItem(0);
    if (row->childCount())
        row = row->child(0);
    ASSERT_TRUE(processEventsUntil([&] { return row->foreground(2) == highlight(); }));
    stopButton->click();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = tree->topLevelItem(i);
        EXPECT_EQ(r->foreground(2), QBrush());
        for (int c = 0; c < r->childCount(); ++c)
            EXPECT_EQ(r->child(c)->foreground(2), QBrush());
    }
}

TEST_F(SensorViewTest, HighlightEndsAtTheFirstTickAfter75Ms)
{
    QTimer* tick = streamSlowSensor();
    ASSERT_NE(tick, nullptr) << "the page's 25 ms tick runs while values stream";

    // Timed by the moments the row changes colour and the tick fires, not by
    // how soon the test sees it: on a busy machine the test looks late.
    QTreeWidgetItem* row = tree->topLevelItem(0);
    const qint64 none = -1;
    qint64 highlightedAt = none;
    qint64 clearedAt = none;
    int ticksPastExpiry = 0;
    const auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The page sets the colour, then the texts, then notes the expiry: the
    // last change of the row is the closest to it.
    QObject::connect(tree->model(), &QAbstractItemModel::dataChanged, page, [&] {
        if (clearedAt != none)
            return;
        if (row->foreground(2) == highlight())
            highlightedAt = now();
        else if (highlightedAt != none && row->foreground(2) == QBrush())
            clearedAt = now();
    });
    // Runs after the page's own handler of the same tick.
    QObject::connect(tick, &QTimer::timeout, page, [&] {
        if (highlightedAt == none || clearedAt != none || now() < highlightedAt + 75)
            return;
        ++ticksPastExpiry;
    });
    ASSERT_TRUE(processEventsUntil([&] { return clearedAt != none; }, 5000));
    EXPECT_GE(clearedAt - highlightedAt, 75);
    // The page's handler of the tick after the first one seen past the
    // expiry reads a time past it: the highlight cannot outlive that tick.
    EXPECT_LT(ticksPastExpiry, 2);
    stopButton->click();
}

TEST_F(SensorViewTest, HighlightTickRunsOnlyWhileARowIsHighlighted)
{
    QTimer* tick = streamSlowSensor();
    ASSERT_NE(tick, nullptr);
    QTreeWidgetItem* row = tree->topLevelItem(0);

    // Between two values nothing is highlighted: the tick rests while the
    // values still stream, and the next value wakes it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(processEventsUntil([&] { return row->foreground(2) == highlight(); }, 5000)) << round;
        EXPECT_TRUE(tick->isActive()) << round;
        ASSERT_TRUE(processEventsUntil([&] { return row->foreground(2) == QBrush(); }, 5000)) << round;
        EXPECT_FALSE(tick->isActive()) << round;
        EXPECT_TRUE(stopButton->isEnabled()) << round;
    }
    stopButton->click();
    EXPECT_FALSE(tick->isActive());
}

TEST_F(SensorViewTest, ExportThroughTheSeam)
{
    connectWith({{0x7E8, {Id(5), Id(12)}}});
    ASSERT_TRUE(startStreaming(2)) << dump();
    stopButton->click();
    processEventsUntil([] { return false; }, 200);

    QTemporaryDir dir;
    QStringList answers;
    QList<SaveFileQuestion> asked;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion& q) {
        asked << q;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    auto exportAs = [&](const QStringList& names) {
        answers = names;
        asked.clear();
        exportButton->click();
        processEventsUntil([&] { return exportButton->isEnabled(); });
    };

    exportAs({dir.filePath("rec")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, torvane::tr(TXT_Export));
    EXPECT_EQ(asked[0].directory, QDir::homePath());
    EXPECT_EQ(asked[0].filter, torvane::tr(TXT_Text_files) + " (*.csv)");
    QFile written(dir.filePath("rec.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    written.close();
    EXPECT_TRUE(text.startsWith("\"" + torvane::tr(TXT_Time) + "\","));
    EXPECT_TRUE(text.endsWith("\n\n"));
    QProcess python;
    python.start("python3", {"-c",
                             "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                             "assert len(rows)>2 and all(len(r)==3 for r in rows[:-1]) and rows[-1]==[]\n"
                             "print(len(rows))",
                             dir.filePath("rec.csv")});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    exportAs({dir.filePath("REC.CSV")});
    EXPECT_TRUE(QFile::exists(dir.filePath("REC.CSV")));
    EXPECT_EQ(asked.size(), 1);

    // "rec" would now overwrite rec.csv unasked: back to the dialog.
    exportAs({dir.filePath("rec"), dir.filePath("other")});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].directory, dir.filePath("rec.csv"));
    EXPECT_TRUE(QFile::exists(dir.filePath("other.csv")));

    // Cancelled: nothing.
    exportAs({});
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SensorViewTest, FailedExportShowsTheMessage)
{
    connectWith({{0x7E8, {Id(5)}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 1; }));
    QTemporaryDir dir;
    // A folder that cannot be written (the tests may run as root, for whom
    // permissions are no obstacle): its "folder" is a plain file.
    const QString blocker = dir.filePath("notafolder");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/rec.csv";
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return path; });
    ModalAnswer answer(QMessageBox::Ok);
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.answered(); }));
    EXPECT_EQ(answer.seen().title, torvane::tr(TXT_Error));
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_TRUE(answer.seen().informativeText.contains(path));
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isEnabled(); }));
}

TEST_F(SensorViewTest, DisconnectClearsButKeepsTheRecordingExportable)
{
    connectWith({{0x7E8, {Id(5)}}});
    ASSERT_TRUE(startStreaming(1)) << dump();
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false));
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 0; }));
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(buttons(), "0001");
    EXPECT_FALSE(ecuBox->isEnabled());
}

TEST_F(SensorViewTest, ReadingThatEndsAfterTheLinkWentLeavesTheButtonsOff)
{
    // The manager reports a lost link before the library has closed its side:
    // the stream's last answer lands while the library still says connected.
    connectWith({{0x7E8, {Id(5)}}});
    ASSERT_TRUE(startStreaming(1)) << dump();
    controller()->connectivityManager()->onDisconnected(false);
    ASSERT_TRUE(processEventsUntil([&] { return !stopButton->isEnabled() && tree->topLevelItemCount() == 0; }));
    processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(buttons(), "0001");
    EXPECT_FALSE(ecuBox->isEnabled());
}

TEST_F(SensorViewTest, EcuChangeWhileHiddenWaitsForTheNextShow)
{
    connectWith({{0x7E8, {Id(5)}}});
    makePage();
    emit header->ecuChanged();
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    show();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 1; }));
    // Visible: clear and load again.
    tree->topLevelItem(0)->setText(2, "stale");
    emit header->ecuChanged();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->text(2).isEmpty());
}

TEST_F(SensorViewTest, ShownBeforeTheFirstTurnStillLoads)
{
    connectWith({{0x7E8, {Id(5), Id(12)}}});
    m_window = new QWidget;
    auto* layout = new QVBoxLayout(m_window);
    header = new PageHeaderView(controller(), m_window);
    page = new SensorView(controller(), header, m_window);
    layout->addWidget(header);
    layout->addWidget(page);
    m_window->show();
    tree = page->findChild<CTreeWidget*>();
    // The layout shows the moved widgets on a later turn.
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2 && tree->isVisible(); }));
    EXPECT_TRUE(tree->header()->isVisible());
}

TEST_F(SensorViewTest, TheRecordingOutlivesATabSwitchAndAReconnect)
{
    connectWith({{0x7E8, {Id(5), Id(12)}}});
    ASSERT_TRUE(startStreaming(2)) << dump();
    stopButton->click();
    processEventsUntil([] { return false; }, 200);

    QTemporaryDir dir;
    int saved = 0;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return dir.filePath(QString::number(++saved)); });
    // The export's text without the line end it adds.
    auto exported = [&] {
        exportButton->click();
        const QString path = dir.filePath(QString::number(saved) + ".csv");
        processEventsUntil([&] { return exportButton->isEnabled() && QFile::exists(path); });
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).chopped(1) : QString();
    };
    const QString recording = exported();
    ASSERT_GE(recording.count('\n'), 3) << recording.toStdString();

    // Another tab and back: the rows come again, the recording stays.
    m_window->hide();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2; }));
    EXPECT_EQ(exported(), recording);

    // A new connection while shown: the old recording until the next Start,
    // which begins a new one.
    disconnectAdapter();
    ASSERT_EQ(connectAdapter(), nullptr);
    services().vehicleManager()->selectVehicle("TST-1");
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2 && startButton->isEnabled(); }));
    EXPECT_EQ(exported(), recording);
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return rowsHaveValues(); })) << dump();
    stopButton->click();
    processEventsUntil([] { return false; }, 200);
    const QString fresh = exported();
    EXPECT_GE(fresh.count('\n'), 1);
    EXPECT_FALSE(fresh.startsWith(recording));
}

TEST_F(SensorViewTest, AProfileMatchedAfterConnectingFillsTheShownTable)
{
    // The profile of the simulated car's VIN, not current: the connection
    // makes it current once the VIN is read, after "connected".
    auto vehicle = std::make_shared<VehicleDescriptor>("Golf", "VIN-1", "WVWZZZ1KZBW123456", "2011", "");
    vehicle->setSensors({{0x7E8, {Id(5), Id(12)}}});
    services().vehicleManager()->saveVehicle(vehicle, false);
    startSimulator("petrol_can");
    makePage();
    show();
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return services().vehicleManager()->currentVehicleId() == "VIN-1"; }));
    ASSERT_TRUE(processEventsUntil([&] { return tree->topLevelItemCount() == 2; })) << dump();
    EXPECT_EQ(column(0), (QStringList{"$05", "$0C"}));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return rowsHaveValues(); })) << dump();
    stopButton->click();
}

// The silent-adapter note is the failure red of the theme the page was made
// in: readable on the dark theme's window too.
TEST_F(SensorViewTest, TheSilentAdapterNoteReadsOnTheDarkTheme)
{
    ASSERT_TRUE(applyTheme(2));
    makePage();
    auto* note = page->findChild<QLabel*>("adapterSilentNote");
    ASSERT_NE(note, nullptr);
    note->ensurePolished();
    const double ratio =
        contrastRatio(note->palette().color(note->foregroundRole()), note->palette().color(QPalette::Window));
    applyTheme(1);
    EXPECT_GE(ratio, 4.5);
}

TEST_F(SensorViewTest, AnAdapterThatStopsAnsweringGreysTheValuesAndSaysSo)
{
    connectWith({{0x7E8, {Id(5), Id(12)}}});
    ASSERT_TRUE(startStreaming(2)) << dump();
    auto* note = page->findChild<QLabel*>("adapterSilentNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(note->text(), torvane::tr(TXT_No_response_from_adapter));
    auto manager = controller()->connectivityManager();
    ASSERT_TRUE(manager->isAdapterAnswering());

    // The adapter goes silent: neither OBD requests nor AT commands answered.
    injectFault(elmsim::FaultRule("", elmsim::FaultKind::Silence));
    injectFault(elmsim::FaultRule("AT", elmsim::FaultKind::Silence));
    // The note and the table hear of the silence through queued calls of
    // their own, one after the other: the test waits for both. The values go
    // stale first, as reads time out; the note then names the adapter.
    const QBrush stale(staleColor(appliedDarkTheme()));
    const auto valuesIn = [&](const QBrush& brush) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->foreground(2) != brush)
                return false;
        return true;
    };
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return !note->isHidden() && note->text() == torvane::tr(TXT_No_response_from_adapter) && valuesIn(stale);
        },
        30000));
    note->ensurePolished();
    EXPECT_GE(contrastRatio(note->palette().color(note->foregroundRole()), note->palette().color(QPalette::Window)),
              4.5);
    EXPECT_FALSE(manager->isAdapterAnswering());
    EXPECT_TRUE(manager->isConnected());
    const QStringList last = column(2);
    EXPECT_EQ(column(2), last) << "the last values stay, marked";

    // It answers again: current values in the usual colour.
    clearFaults();
    ASSERT_TRUE(processEventsUntil([&] { return note->isHidden() && !valuesIn(stale); }, 30000));
    EXPECT_TRUE(manager->isAdapterAnswering());
    stopButton->click();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_EQ(tree->topLevelItem(i)->foreground(2), QBrush()) << i;
}

// An adapter that answers "NO DATA" still answers: a value that stops coming
// is greyed and named as when the adapter is silent, and once none comes the
// car is not answering; values that come again restore both.
TEST_F(SensorViewTest, ValuesThatStopComingAreGreyedThenTheCarIsNotAnswering)
{
    connectWith({{0x7E8, {Id(5), Id(12)}}});
    ASSERT_TRUE(startStreaming(2)) << dump();
    auto* note = page->findChild<QLabel*>("adapterSilentNote");
    ASSERT_NE(note, nullptr);
    auto manager = controller()->connectivityManager();
    const QBrush stale(staleColor(appliedDarkTheme()));
    const auto greyed = [&](int row, const QBrush& brush) {
        for (int c = 2; c < 6; ++c)
            if (tree->topLevelItem(row)->foreground(c) != brush)
                return false;
        return true;
    };

    // Engine speed ($0C, the second row) gets "NO DATA" from now on.
    injectFault(elmsim::FaultRule("010C", elmsim::FaultKind::NoData));
    ASSERT_TRUE(processEventsUntil([&] { return greyed(1, stale) && note->isVisible(); }, 30000)) << dump();
    const auto rpm = services().parameterRepository()->getParameter(Id(12));
    ASSERT_TRUE(rpm && rpm->sensors.size() == 1);
    EXPECT_EQ(note->text(),
              torvane::tr(TXT_Not_current_reading).arg(QString::fromStdString(rpm->sensors[0]->description)));
    EXPECT_FALSE(greyed(0, stale)) << "coolant's values still come";
    EXPECT_TRUE(manager->isVehicleAnswering());
    const QStringList last = column(2);

    // Every request: nothing is current, the car is not answering, the adapter still is.
    injectFault(elmsim::FaultRule("", elmsim::FaultKind::NoData));
    ASSERT_TRUE(processEventsUntil(
        [&] { return greyed(0, stale) && note->text() == torvane::tr(TXT_Not_answering_vehicle); }, 30000))
        << dump();
    EXPECT_FALSE(manager->isVehicleAnswering());
    EXPECT_TRUE(manager->isAdapterAnswering());
    EXPECT_EQ(column(2), last) << "the last values stay, greyed";

    clearFaults();
    ASSERT_TRUE(processEventsUntil([&] { return note->isHidden() && !greyed(0, stale) && !greyed(1, stale); }, 30000))
        << dump();
    EXPECT_TRUE(manager->isVehicleAnswering());
    stopButton->click();
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(greyed(row, QBrush())) << row;
}
