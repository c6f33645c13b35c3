// The user's roads through the whole main window, in process: the program's
// own application controller and MainView, driven through their menus,
// side bar, buttons and tables, against the simulated car of tools/elmsim
// (TCP on 127.0.0.1, or its pseudo-terminal) and, for the account, the fake
// web API. One test per road: connecting, live data, trouble codes, the read
// pages, a serial adapter, a lost adapter and the account.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeapiserver.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/mainview.h"
#include "messageboxcloser.h"
#include "modalanswer.h"
#include "pagefixture.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/loginview.h"
#include "pages/account/signupview.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionoptionsviewmodel.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/diagnostics/diagnosticmonitorview.h"
#include "pages/diagnostics/oxygensensorview.h"
#include "pages/diagnostics/performancetrackingview.h"
#include "pages/diagnostics/readinessmonitorview.h"
#include "pages/diagnostics/serviceroutinesview.h"
#include "pages/livedata/graphconfigurationview.h"
#include "pages/livedata/sensorgraphview.h"
#include "pages/livedata/sensorselectionview.h"
#include "pages/livedata/sensorview.h"
#include "pages/summary/summaryview.h"
#include "pages/summary/summarywidget.h"
#include "pages/troublecodes/freezeframeview.h"
#include "pages/troublecodes/troublecodeview.h"
#include "pages/troubleshoot/consoleview.h"
#include "pages/troubleshoot/datalogview.h"
#include "pages/troubleshoot/vehicleinfoview.h"
#include "qstringprinter.h"
#include "servers.h"
#include "services/account/ratelimiter.h"
#include "services/account/router.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"
#include "services/connectivitymanager.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "transport/iconnectionoptions.h"
#include "transport/iserialprober.h"
#include "transport/serialportdatamodel.h"
#include "transport/tcpdevicemodel.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotwidget.h"
#include "ui/util/savefile.h"
#include "ui/widgets/cplaintextedit.h"
#include "ui/widgets/ctreeview.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/statuslabel.h"
#include "widgetlookup.h"

namespace torvane {
namespace {

using test::PageFixture;

const QString kRoadsVin = QStringLiteral("WVWZZZ1KZBW123456");

// The side bar's pages, in order.
enum Page { SummaryPage, TroubleCodesPage, DiagnosticsPage, MonitoringPage, ExtrasPage };

// The serial ports the options dialog lists: the simulator's pseudo-terminal,
// which no system port enumeration reports.
class PtyProber : public ISerialProber {
public:
    explicit PtyProber(std::string path)
        : m_path(std::move(path))
    {
    }
    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override
    {
        return {std::make_shared<SerialPortDataModel>(m_path, "Simulated adapter (pts)", "elmsim")};
    }

private:
    std::string m_path;
};

QString lastRow(QWidget* dialog)
{
    auto* tree = dialog->findChild<CTreeWidget*>();
    if (!tree || tree->topLevelItemCount() == 0)
        return {};
    return tree->topLevelItem(tree->topLevelItemCount() - 1)->text(1).trimmed();
}

QStringList rows(QTreeView* tree, int column)
{
    QStringList out;
    const QAbstractItemModel* model = tree->model();
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, column).data().toString().trimmed();
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RoadsE2eTest : public PageFixture {
protected:
    ~RoadsE2eTest() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != window.get() && top->isVisible())
                top->close();
        }
        window.reset();
        processPendingEvents();
        setSaveFileDialog({});
        ConnectionOptionsViewModel::setSerialProberForTesting(nullptr);
        setDialogContext(nullptr);
        setDialogParent(nullptr);
    }

    // The main window over the fixture's controller, shown and active.
    void openWindow()
    {
        window = std::make_unique<MainView>(
            std::shared_ptr<IApplicationController>(controller(), [](IApplicationController*) {}));
        window->resize(1100, 760);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        processPendingEvents();
    }

    QMenu* menu(int index) const { return window->menuBar()->actions().at(index)->menu(); }
    QAction* menuAction(int menuIndex, int textId) const
    {
        for (QAction* action : menu(menuIndex)->actions()) {
            if (action->text() == torvane::tr(textId))
                return action;
        }
        return nullptr;
    }
    QStringList menuTexts(int menuIndex) const
    {
        QStringList texts;
        for (QAction* action : menu(menuIndex)->actions())
            texts << action->text();
        return texts;
    }
    // The status bar's values: connection, interface, protocol.
    QString status(int index) const
    {
        const auto labels = window->findChildren<StatusLabel*>();
        return labels.at(index)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).last()->text();
    }
    QPushButton* reconnectButton() const { return window->findChild<QPushButton*>("reconnectButton"); }

    void showPage(Page page)
    {
        window->findChild<QToolBar*>()->actions().at(page)->trigger();
        processPendingEvents();
    }
    // Brings the tab holding the widget to the front.
    void showTab(QWidget* tab)
    {
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (tabs->indexOf(tab) >= 0)
                tabs->setCurrentWidget(tab);
        }
        processPendingEvents();
    }
    template <typename T>
    T* visibleDialog() const
    {
        for (T* dialog : window->findChildren<T*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // File > Open connection, the WiFi settings of the simulator typed in,
    // Connect; the status dialog reaches the car and closes itself. The rows
    // it showed on the way.
    QStringList connectThroughTheMenu()
    {
        menuAction(0, TXT_Open_connection)->trigger();
        processPendingEvents();
        QPointer<ConnectionOptionsView> options = visibleDialog<ConnectionOptionsView>();
        EXPECT_TRUE(options);
        if (!options)
            return {};
        auto* methods = options->findChild<QComboBox*>("methodBox");
        methods->setCurrentIndex(methods->findText("WiFi"));
        auto* address = options->findChild<QLineEdit*>("tcpAddressEdit");
        address->clear();
        QTest::keyClicks(address, "127.0.0.1");
        auto* portEdit = options->findChild<QLineEdit*>("tcpPortEdit");
        portEdit->clear();
        QTest::keyClicks(portEdit, QString::number(port()));
        QTest::mouseClick(options->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
        return waitForTheStatusDialog();
    }
    QStringList waitForTheStatusDialog()
    {
        QPointer<ConnectionStatusView> dialog;
        processEventsUntil([&] { return (dialog = visibleDialog<ConnectionStatusView>()) != nullptr; });
        EXPECT_TRUE(dialog);
        if (!dialog)
            return {};
        EXPECT_TRUE(
            processEventsUntil([&] { return !dialog || lastRow(dialog) == torvane::tr(TXT_Connected_to_ECU); }, 30000))
            << (dialog ? lastRow(dialog).toStdString() : std::string("gone"));
        const QStringList shown = dialog ? rows(dialog->findChild<CTreeWidget*>(), 1) : QStringList();
        // It closes itself a moment after the success.
        EXPECT_TRUE(processEventsUntil([&] { return !dialog || !dialog->isVisible(); }));
        EXPECT_TRUE(processEventsUntil([&] { return status(0) == torvane::tr(TXT_ECU); }));
        return shown;
    }
    // The question the window asks about a car it has no profile of.
    QMessageBox* newVehicleQuestion() const
    {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->text() == torvane::tr(TXT_New_vehicle_was_detected))
                return box;
        }
        return nullptr;
    }
    // A profile of the simulated car, so the connection makes it current.
    void saveProfileOfTheCar(const VehicleDescriptor::SensorMap& sensors = {})
    {
        auto vehicle = std::make_shared<VehicleDescriptor>("Road car", "RD-1", kRoadsVin.toStdString(), "2011", "");
        vehicle->setSensors(sensors);
        services().vehicleManager()->saveVehicle(vehicle, false);
    }
    bool profileIsCurrent()
    {
        return processEventsUntil([&] { return services().vehicleManager()->currentVehicleId() == "RD-1"; });
    }

    // Runs the event loop until the button is on (a page's load has ended).
    static bool waitEnabled(QPushButton* button)
    {
        return processEventsUntil([&] { return button->isEnabled(); }, 20000);
    }

    std::unique_ptr<MainView> window;
};

// Connecting: the options, Connect, the status dialog's phases, then the
// summary shows the car and the status bar its protocol.
TEST_F(RoadsE2eTest, ConnectShowsThePhasesAndTheSummaryOfTheCar)
{
    startSimulator("petrol_can");
    // Nothing set up yet: the address and port come from the dialog alone.
    auto options = services().connectionOptions();
    options->setBus(0);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("", 35000));
    openWindow();
    EXPECT_EQ(status(0), torvane::tr(TXT_NA));

    const QStringList shown = connectThroughTheMenu();
    ASSERT_EQ(shown.size(), 5) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown.first(), torvane::tr(TXT_Initializing_connection));
    EXPECT_EQ(shown.at(1), QString("Connected to 127.0.0.1:%1").arg(port()));
    EXPECT_TRUE(shown.at(2).startsWith("Detected ")) << shown.at(2).toStdString();
    EXPECT_EQ(shown.last(), torvane::tr(TXT_Connected_to_ECU));
    EXPECT_EQ(phases(), (std::vector<obd::ConnectionPhase>{
                            obd::CONNECTION_PHASE_OPENING_TRANSPORT, obd::CONNECTION_PHASE_CONNECTING_BRIDGE,
                            obd::CONNECTION_PHASE_ADAPTER_INITIALIZED, obd::CONNECTION_PHASE_VEHICLE_CONNECTED}));
    EXPECT_EQ(status(2), "ISO 15765-4 (CAN 11/500)");
    EXPECT_EQ(options->tcpDevice()->address(), "127.0.0.1");
    EXPECT_EQ(options->tcpDevice()->port(), port());

    // No profile knows this car: the window asks; No keeps it without one.
    ASSERT_TRUE(processEventsUntil([&] { return newVehicleQuestion() != nullptr; }));
    QTest::mouseClick(newVehicleQuestion()->button(QMessageBox::No), Qt::LeftButton);
    processPendingEvents();

    auto* summary = window->findChild<SummaryView*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    auto* vin = summary->findChild<QLabel*>("vin");
    EXPECT_TRUE(processEventsUntil([&] { return vin->text() == kRoadsVin; })) << vin->text().toStdString();
    // The MIL is on (two confirmed codes, one pending).
    auto* codes = summary->findChild<SummaryWidget*>("troubleCodeCard");
    auto* icon = codes->findChild<QLabel*>("icon");
    const QImage milOn = QPixmap(":/image/mil_on.png").toImage();
    EXPECT_TRUE(processEventsUntil([&] { return !icon->movie() && icon->pixmap().toImage() == milOn; }));
    EXPECT_EQ(codes->findChild<QLabel*>("firstRowValue")->text(), "2");
    EXPECT_EQ(codes->findChild<QLabel*>("secondRowValue")->text(), "1");
}

// Live data: the sensors picked in the dialog, the table streaming, the graph
// plotting, and the recording exported as CSV that Python reads back.
TEST_F(RoadsE2eTest, LiveDataStreamsPlotsAndExportsACsvPythonReads)
{
    startSimulator("petrol_can");
    saveProfileOfTheCar();
    openWindow();
    connectThroughTheMenu();
    ASSERT_TRUE(profileIsCurrent());

    showPage(MonitoringPage);
    auto* sensors = window->findChild<SensorView*>();
    ASSERT_NE(sensors, nullptr);
    showTab(sensors);
    QPushButton* select = test::findButton(sensors, torvane::tr(TXT_Select_sensors));
    ASSERT_TRUE(waitEnabled(select));
    select->click();
    QPointer<SensorSelectionView> choice;
    ASSERT_TRUE(processEventsUntil([&] { return (choice = visibleDialog<SensorSelectionView>()) != nullptr; }));
    auto* offered = choice->findChild<QTreeWidget*>();
    const std::vector<int> picked = {0x05, 0x0C, 0x0D};
    ASSERT_TRUE(processEventsUntil([&] { return offered->topLevelItemCount() > 3; }));
    for (int i = 0; i < offered->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = offered->topLevelItem(i);
        if (std::find(picked.begin(), picked.end(), row->data(0, Qt::UserRole).toInt()) != picked.end())
            row->setCheckState(0, Qt::Checked);
    }
    choice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

    auto* table = sensors->findChild<CTreeWidget*>();
    ASSERT_TRUE(processEventsUntil([&] { return table->topLevelItemCount() == 3; }));
    EXPECT_EQ(rows(table, 0), (QStringList{"$05", "$0C", "$0D"}));
    QPushButton* start = test::findButton(sensors, torvane::tr(TXT_Start));
    QPushButton* stop = test::findButton(sensors, torvane::tr(TXT_Stop));
    ASSERT_TRUE(waitEnabled(start));
    start->click();
    ASSERT_TRUE(processEventsUntil([&] { return !rows(table, 2).contains(QString()); }));
    // The RPM ramps: the table follows it.
    const QString firstRpm = rows(table, 2).at(1);
    EXPECT_TRUE(processEventsUntil([&] { return rows(table, 2).at(1) != firstRpm; })) << firstRpm.toStdString();
    stop->click();

    // The graph: the same three sensors added in its configuration dialog.
    auto* graph = window->findChild<SensorGraphView*>();
    ASSERT_NE(graph, nullptr);
    showTab(graph);
    QPushButton* configure = test::findButton(graph, torvane::tr(TXT_Select_sensors));
    ASSERT_TRUE(waitEnabled(configure));
    configure->click();
    QPointer<GraphConfigurationView> config;
    ASSERT_TRUE(processEventsUntil([&] { return (config = visibleDialog<GraphConfigurationView>()) != nullptr; }));
    auto* parameters = config->findChild<QComboBox*>("parameterCombo");
    auto* sensorBox = config->findChild<QComboBox*>("sensorCombo");
    for (int pid : picked) {
        ASSERT_TRUE(processEventsUntil([&] { return parameters->findData(pid) >= 0; })) << pid;
        parameters->setCurrentIndex(parameters->findData(pid));
        ASSERT_TRUE(processEventsUntil([&] { return sensorBox->findData(pid * 10) >= 0; })) << pid;
        sensorBox->setCurrentIndex(sensorBox->findData(pid * 10));
        config->findChild<QPushButton*>("addButton")->click();
        processPendingEvents();
    }
    config->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    auto* plot = graph->findChild<PlotWidget*>();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 3; }));
    QPushButton* plotStart = test::findButton(graph, torvane::tr(TXT_Start));
    ASSERT_TRUE(waitEnabled(plotStart));
    plotStart->click();
    const auto samples = [&](int uid) {
        const auto series = plot->series(uid);
        return series ? series->samples().size() : size_t(0);
    };
    EXPECT_TRUE(processEventsUntil([&] { return samples(50) >= 2 && samples(120) >= 2 && samples(130) >= 2; }));
    test::findButton(graph, torvane::tr(TXT_Stop))->click();

    // Export the table's recording through the program's save question.
    showTab(sensors);
    QTemporaryDir dir;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return dir.filePath("drive"); });
    QPushButton* exportButton = test::findButton(sensors, torvane::tr(TXT_Export));
    ASSERT_TRUE(waitEnabled(exportButton));
    exportButton->click();
    const QString path = dir.filePath("drive.csv");
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(path) && exportButton->isEnabled(); }));

    // Python's csv module: a time column rising, and each sensor's values
    // within what the simulated car sends (coolant 50 to 83 degrees C,
    // 750 to 3000 rpm, 0 to 80 km/h).
    QProcess python;
    python.start("python3", {"-c",
                             "import csv,sys\n"
                             "rows=[r for r in csv.reader(open(sys.argv[1],newline='',encoding='utf-8')) if r]\n"
                             "head,data=rows[0],rows[1:]\n"
                             "assert head[1:]==['Engine Coolant Temperature [\\u00b0C]','Engine RPM [RPM]',"
                             "'Vehicle Speed Sensor [km/h]'] and len(data)>3, head\n"
                             "times=[r[0] for r in data]\n"
                             "assert times==sorted(times) and times[0]<times[-1], times\n"
                             "limits=[(50,83),(750,3000),(0,80)]\n"
                             "for r in data:\n"
                             "    for cell,(low,high) in zip(r[1:],limits):\n"
                             "        assert cell=='' or low<=float(cell)<=high, (head,r)\n"
                             "print(len(data))",
                             path});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString()
                                    << fileBytes(path).left(400).toStdString();
}

// Trouble codes: both lists with descriptions, the report saved, the codes
// cleared after both questions, the lists empty.
TEST_F(RoadsE2eTest, TroubleCodesAreListedSavedAndCleared)
{
    startSimulator("petrol_can");
    saveProfileOfTheCar();
    openWindow();
    connectThroughTheMenu();
    ASSERT_TRUE(profileIsCurrent());
    showPage(TroubleCodesPage);

    TroubleCodeView* lists[2] = {};
    for (auto* view : window->findChildren<TroubleCodeView*>()) {
        if (int(view->type()) < 2)
            lists[int(view->type())] = view;
    }
    ASSERT_TRUE(lists[0] && lists[1]);
    const auto load = [&](TroubleCodeView* view) {
        showTab(view);
        return waitEnabled(test::findButton(view, torvane::tr(TXT_Refresh)));
    };
    // The codes the car reports, each once.
    const auto codes = [](CTreeWidget* tree) {
        QStringList distinct = rows(tree, 0);
        distinct.removeDuplicates();
        return distinct;
    };
    ASSERT_TRUE(load(lists[1]));
    auto* pending = lists[1]->findChild<CTreeWidget*>();
    EXPECT_EQ(codes(pending), QStringList{"P0171"});
    EXPECT_EQ(rows(pending, 2).first(), "Generic");

    ASSERT_TRUE(load(lists[0]));
    auto* confirmed = lists[0]->findChild<CTreeWidget*>();
    EXPECT_EQ(codes(confirmed), (QStringList{"P0133", "P0300"}));
    for (const QString& description : rows(confirmed, 3))
        EXPECT_FALSE(description.isEmpty());

    QTemporaryDir dir;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return dir.filePath("codes"); });
    QPushButton* exportButton = test::findButton(lists[0], torvane::tr(TXT_Export));
    exportButton->click();
    const QString report = dir.filePath("codes.txt");
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(report) && exportButton->isEnabled(); }));
    const QByteArray saved = fileBytes(report);
    EXPECT_TRUE(saved.contains("P0133") && saved.contains("P0300")) << saved.left(400).toStdString();

    {
        test::ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Ok});
        test::findButton(lists[0], torvane::tr(TXT_Clear_the_DTCs))->click();
        EXPECT_TRUE(answer.answered());
    }
    ASSERT_TRUE(waitEnabled(exportButton));
    EXPECT_EQ(confirmed->topLevelItemCount(), 0);
    EXPECT_EQ(confirmed->message(), torvane::tr(TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected));
    ASSERT_TRUE(load(lists[1]));
    EXPECT_EQ(pending->topLevelItemCount(), 0);
    EXPECT_EQ(pending->message(), torvane::tr(TXT_No_Pending_Diagnostic_Trouble_Codes_detected));
}

// The read pages: each shows what the car answered.
TEST_F(RoadsE2eTest, EveryReadPageShowsTheCarsRows)
{
    startSimulator("petrol_can");
    saveProfileOfTheCar();
    openWindow();
    connectThroughTheMenu();
    ASSERT_TRUE(profileIsCurrent());

    // Freeze frame: frame 0, stored for P0300, with its eight values.
    showPage(TroubleCodesPage);
    auto* frame = window->findChild<FreezeFrameView*>();
    ASSERT_NE(frame, nullptr);
    showTab(frame);
    ASSERT_TRUE(waitEnabled(test::findButton(frame, torvane::tr(TXT_Refresh))));
    CTreeWidget* codeTree = frame->findChildren<CTreeWidget*>().value(0);
    CTreeWidget* valueTree = frame->findChildren<CTreeWidget*>().value(1);
    if (codeTree->columnCount() != 4)
        std::swap(codeTree, valueTree);
    EXPECT_TRUE(processEventsUntil([&] { return valueTree->topLevelItemCount() == 8; }));
    EXPECT_EQ(rows(codeTree, 0), QStringList{"P0300"});

    // Diagnostics: each tab loads (its Refresh back on) and shows the rows.
    showPage(DiagnosticsPage);
    const auto loadTab = [&](QWidget* tab) -> CTreeWidget* {
        if (!tab)
            return nullptr;
        showTab(tab);
        QPushButton* refresh = test::findButton(tab, torvane::tr(TXT_Refresh));
        EXPECT_TRUE(refresh && waitEnabled(refresh)) << tab->metaObject()->className();
        return tab->findChild<CTreeWidget*>();
    };
    CTreeWidget* readiness = loadTab(window->findChild<ReadinessMonitorView*>());
    ASSERT_NE(readiness, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return readiness->topLevelItemCount() == 11; }));
    CTreeWidget* monitors = loadTab(window->findChild<DiagnosticMonitorView*>());
    ASSERT_NE(monitors, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return monitors->topLevelItemCount() > 0; }));
    CTreeWidget* counters = loadTab(window->findChild<PerformanceTrackingView*>());
    ASSERT_NE(counters, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return counters->topLevelItemCount() > 0; }));
    // A CAN car has no oxygen sensor monitor service: the page says so
    // rather than showing an empty table.
    CTreeWidget* oxygen = loadTab(window->findChild<OxygenSensorView*>());
    ASSERT_NE(oxygen, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return oxygen->message() == torvane::tr(TXT_Not_supported_by_the_ECU); }));
    EXPECT_EQ(oxygen->topLevelItemCount(), 0);
    // Routines: the car's evaporative system leak test, status unknown.
    auto* routines = window->findChild<ServiceRoutinesView*>();
    ASSERT_NE(routines, nullptr);
    showTab(routines);
    ASSERT_TRUE(waitEnabled(test::findButton(routines, torvane::tr(TXT_Activate))));
    auto* routineRows = routines->findChild<CTreeWidget*>();
    ASSERT_TRUE(processEventsUntil([&] { return routineRows->topLevelItemCount() == 1; }));
    EXPECT_EQ(routineRows->topLevelItem(0)->text(1).trimmed(), torvane::tr(TXT_Unknown));

    // Extras: the vehicle information, the console, the adapter's log.
    showPage(ExtrasPage);
    auto* info = window->findChild<VehicleInfoView*>();
    ASSERT_NE(info, nullptr);
    showTab(info);
    ASSERT_TRUE(waitEnabled(test::findButton(info, torvane::tr(TXT_Refresh))));
    const auto tables = info->findChildren<CTreeWidget*>();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_TRUE(processEventsUntil([&] { return rows(tables.at(0), 1).contains(kRoadsVin); }))
        << rows(tables.at(0), 1).join('|').toStdString();
    EXPECT_TRUE(rows(tables.at(1), 0).contains("$0C"));

    auto* console = window->findChild<ConsoleView*>();
    ASSERT_NE(console, nullptr);
    showTab(console);
    auto* line = console->findChild<QLineEdit*>();
    QPushButton* send = test::findButton(console, torvane::tr(TXT_Send));
    ASSERT_TRUE(waitEnabled(send));
    line->setFocus();
    QTest::keyClicks(line, "ATI");
    QTest::keyClick(line, Qt::Key_Return);
    auto* transcript = console->findChild<CPlainTextEdit*>();
    EXPECT_TRUE(processEventsUntil([&] { return transcript->toPlainText().contains("ELM327 v1.5"); }))
        << transcript->toPlainText().toStdString();

    auto* log = window->findChild<DataLogView*>();
    ASSERT_NE(log, nullptr);
    showTab(log);
    auto* logRows = log->findChild<CTreeView*>();
    ASSERT_NE(logRows, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return logRows->model()->rowCount() > 0; }));
    bool identity = false;
    for (const QString& data : rows(logRows, 2))
        identity = identity || data.contains("ELM327 v1.5");
    EXPECT_TRUE(identity);

    // The oxygen sensor monitors of a car that has them (an older J1850
    // car), in the same window after Ctrl+R reconnected to it.
    startSimulator("j1850");
    // Dialogs came and went: the window takes the keys again, as after a
    // click on it.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    waitForTheStatusDialog();
    showPage(DiagnosticsPage);
    showTab(window->findChild<OxygenSensorView*>());
    EXPECT_TRUE(processEventsUntil([&] { return oxygen->topLevelItemCount() > 0; }, 20000))
        << oxygen->message().toStdString();
}

// A serial adapter: the simulator's pseudo-terminal chosen in the options,
// the rate searched, the car reached; the search leaves the link at the
// adapter's fastest rate.
TEST_F(RoadsE2eTest, ASerialAdapterIsFoundAtItsRateAndConnects)
{
    elmsim::PtyServer pty(elmsim::Scenario::load("petrol_can"));
    pty.start();
    ConnectionOptionsViewModel::setSerialProberForTesting(std::make_shared<PtyProber>(pty.path()));
    openWindow();

    menuAction(0, TXT_Open_connection)->trigger();
    processPendingEvents();
    QPointer<ConnectionOptionsView> options = visibleDialog<ConnectionOptionsView>();
    ASSERT_TRUE(options);
    auto* methods = options->findChild<QComboBox*>("methodBox");
    methods->setCurrentIndex(methods->findData(QVariant::fromValue(obd::ConnectionMethod(1))));
    auto* ports = options->findChild<QComboBox*>("serialPortBox");
    ASSERT_TRUE(processEventsUntil([&] { return ports->count() == 1; }));
    auto* automatic = options->findChild<QCheckBox*>("autoBaudRateBox");
    if (!automatic->isChecked())
        automatic->click();
    QTest::mouseClick(options->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    const QStringList shown = waitForTheStatusDialog();
    EXPECT_EQ(shown.last(), torvane::tr(TXT_Connected_to_ECU));
    EXPECT_EQ(services().connectionOptions()->serialDevice()->device(), pty.path());
    EXPECT_TRUE(services().connectionOptions()->serialDevice()->autoBaudrate());
    EXPECT_EQ(status(2), "ISO 15765-4 (CAN 11/500)");

    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios terminal{};
    ::tcgetattr(fd, &terminal);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&terminal), speed_t(B115200));

    // The car's VIN came over the terminal too: the window asks about it.
    // Then the connection is closed before the terminal goes.
    ASSERT_TRUE(processEventsUntil([&] { return newVehicleQuestion() != nullptr; }));
    QTest::mouseClick(newVehicleQuestion()->button(QMessageBox::No), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return menuAction(0, TXT_Close_connection)->isEnabled(); }));
    menuAction(0, TXT_Close_connection)->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return status(0) == torvane::tr(TXT_NA); }, 20000));
    ASSERT_TRUE(waitForConnected(false));
}

// The adapter goes silent mid-session, then away: the window says so each
// time and offers Reconnect, which connects again once an adapter answers.
TEST_F(RoadsE2eTest, ALostAdapterIsShownAndReconnectWorks)
{
    startSimulator("petrol_can");
    saveProfileOfTheCar({{0x7E8, {obd::ParameterIdentifier::Id(0x0C)}}});
    openWindow();
    connectThroughTheMenu();
    ASSERT_TRUE(profileIsCurrent());
    ASSERT_TRUE(reconnectButton()->isHidden());

    // The live table keeps asking, so the silence is noticed.
    showPage(MonitoringPage);
    auto* sensors = window->findChild<SensorView*>();
    showTab(sensors);
    QPushButton* start = test::findButton(sensors, torvane::tr(TXT_Start));
    ASSERT_TRUE(waitEnabled(start));
    start->click();
    injectFault(elmsim::FaultRule("", elmsim::FaultKind::Silence));
    injectFault(elmsim::FaultRule("AT", elmsim::FaultKind::Silence));
    ASSERT_TRUE(processEventsUntil([&] { return status(0) == torvane::tr(TXT_No_response_from_adapter); }, 30000))
        << status(0).toStdString();
    EXPECT_TRUE(reconnectButton()->isVisible());

    // The adapter goes away: the loss is shown, the window stays usable.
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false, 30000));
    ASSERT_TRUE(processEventsUntil([&] { return status(0) == torvane::tr(TXT_connection_lost); }, 20000))
        << status(0).toStdString();
    EXPECT_TRUE(reconnectButton()->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return menuAction(0, TXT_Open_connection)->isEnabled(); }));

    // An adapter answers again (a new port in the same options): Reconnect.
    clearPhases();
    startSimulator("petrol_can");
    QTest::mouseClick(reconnectButton(), Qt::LeftButton);
    const QStringList shown = waitForTheStatusDialog();
    EXPECT_EQ(shown.value(1), QString("Connected to 127.0.0.1:%1").arg(port()));
    EXPECT_TRUE(reconnectButton()->isHidden());
    EXPECT_TRUE(waitForConnected(true));
}

// The account: sign up, a refused password, sign in, sign out, all from the
// Account menu against the fake web API.
TEST_F(RoadsE2eTest, SignUpSignInAndSignOutFromTheAccountMenu)
{
    test::FakeApiServer api;
    ASSERT_TRUE(api.start());
    Router::setTransferTimeoutForTesting(5000);
    LocalSettings::instance()->clear();
    storeTokens(QString(), QString());
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/obdtorvane"));
    UserDao::instance()->remove();
    userDataRateLimiter().reset(kRateLimiterAll);
    openWindow();
    ASSERT_EQ(menuTexts(2), QStringList{torvane::tr(TXT_Action_log_in)});

    // Account > Log in offers the choices; Sign up.
    menuAction(2, TXT_Action_log_in)->trigger();
    processPendingEvents();
    QPointer<LoginSelectionView> selection = visibleDialog<LoginSelectionView>();
    ASSERT_TRUE(selection);
    QTest::mouseClick(test::findButton(selection, torvane::tr(TXT_Action_sign_up)), Qt::LeftButton);
    processPendingEvents();
    QPointer<SignupView> signup = visibleDialog<SignupView>();
    ASSERT_TRUE(signup);
    QTest::keyClicks(signup->findChildren<QLineEdit*>().value(0), "new@example.org");
    QTest::keyClicks(signup->findChildren<QLineEdit*>().value(1), "password1");
    {
        test::MessageBoxCloser confirm;
        QTest::mouseClick(test::findButton(signup, torvane::tr(TXT_Action_sign_up)), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return confirm.count() > 0; }));
        EXPECT_EQ(confirm.last().text, torvane::tr(TXT_Msg_confirm_account));
    }
    EXPECT_EQ(api.count("POST", "oauth/signup"), 1);

    // The login follows, filled with the new address.
    QPointer<LoginView> login;
    ASSERT_TRUE(processEventsUntil([&] { return (login = visibleDialog<LoginView>()) != nullptr; }));
    auto* email = login->findChildren<QLineEdit*>().value(0);
    auto* password = login->findChildren<QLineEdit*>().value(1);
    // The dialog fills itself in on its first turn.
    EXPECT_TRUE(processEventsUntil([&] { return email->text() == "new@example.org"; })) << email->text().toStdString();
    QPushButton* signIn = test::findButton(login, torvane::tr(TXT_Action_log_in));

    // A wrong password: the server refuses; the box says why, as plain text.
    api.overrideOnce("POST", "oauth/login",
                     test::FakeHttpServer::Response::json(401, R"({"code": 3, "message": "Wrong password"})"));
    QTest::keyClicks(password, "wrong");
    {
        test::MessageBoxCloser refusal;
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return refusal.count() > 0; }));
        EXPECT_EQ(refusal.last().text, torvane::tr(TXT_Error_login_failed));
        EXPECT_EQ(refusal.last().informativeText, torvane::tr(TXT_Error_check_credentials));
        EXPECT_EQ(refusal.last().informativeFormat, Qt::PlainText);
    }
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(menuTexts(2) == QStringList{torvane::tr(TXT_Action_log_in)});

    // The right one: the dialog closes, the menu offers sign-out.
    password->clear();
    QTest::keyClicks(password, "password1");
    QTest::mouseClick(signIn, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !login || !login->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] {
        return menuTexts(2) == QStringList({torvane::tr(TXT_Action_log_out), torvane::tr(TXT_Action_remove_account)});
    })) << menuTexts(2).join('|').toStdString();

    // Sign out, confirmed.
    {
        test::ModalAnswer confirm(QMessageBox::Yes);
        menuAction(2, TXT_Action_log_out)->trigger();
        EXPECT_TRUE(confirm.answered());
        EXPECT_EQ(confirm.seen().title, torvane::tr(TXT_Log_out));
    }
    EXPECT_TRUE(processEventsUntil([&] { return menuTexts(2) == QStringList{torvane::tr(TXT_Action_log_in)}; }))
        << menuTexts(2).join('|').toStdString();
    EXPECT_EQ(api.count("POST", "me/logout"), 1);
    EXPECT_TRUE(api.contractErrors().isEmpty()) << api.contractErrors().join('|').toStdString();

    Router::setTransferTimeoutForTesting(0);
    storeTokens(QString(), QString());
    LocalSettings::instance()->clear();
    UserDao::instance()->remove();
}

} // namespace
} // namespace torvane
