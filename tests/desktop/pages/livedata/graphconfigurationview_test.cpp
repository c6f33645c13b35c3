// The graph configuration dialog over the program's controller and bridge,
// reading the simulated car (petrol_can) on 127.0.0.1, with the real vehicle
// manager keeping its profiles in an INI file.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "graphconfigfixture.h"
#include "languageguard.h"
#include "modalanswer.h"
#include "obd/ecus/iecumanager.h"
#include "obd/services/torvanesettings.h"
#include "pages/livedata/graphconfigurationview.h"
#include "pages/livedata/graphconfigurationviewmodel.h"
#include "qstringprinter.h"
#include "scenario.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "ui/widgets/hoverimage.h"
#include "ui/widgets/viewheader.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Graph = std::map<unsigned, std::vector<int>>;

const QString kO2 = QStringLiteral("Bank 1 - Sensor 1 (O2S)");

class GraphConfigTest : public GraphConfigFixture {
protected:
    ~GraphConfigTest() override
    {
        delete dialog;
        processPendingEvents();
    }

    // The car connected, the profile current with this graph choice.
    void connectWith(const Graph& graph, const elmsim::Scenario& scenario = elmsim::Scenario::load("petrol_can"))
    {
        startSimulator(scenario);
        storeProfile(graph, false);
        connectCar();
    }
    void open()
    {
        dialog = new GraphConfigurationView(iniController(), nullptr);
        QObject::connect(dialog, &QDialog::finished, [this] { ++finished; });
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        processPendingEvents();
        parameters = dialog->findChild<QComboBox*>("parameterCombo");
        sensors = dialog->findChild<QComboBox*>("sensorCombo");
        add = dialog->findChild<QPushButton*>("addButton");
        tree = dialog->findChild<QTreeWidget*>();
        viewModel = dialog->viewModelForTesting();
    }
    // Runs the event loop until the sensor combo lists the current parameter's sensors.
    bool sensorsLoaded()
    {
        const int pid = parameters->currentData().toInt();
        return processEventsUntil([&] { return sensors->count() > 0 && sensors->itemData(0).toInt() / 10 == pid; });
    }
    void selectParameter(int pid)
    {
        const int index = parameters->findData(pid);
        ASSERT_GE(index, 0) << pid;
        parameters->setCurrentIndex(index);
    }
    static bool enabled(QComboBox* combo, int index)
    {
        const auto* item = qobject_cast<QStandardItemModel*>(combo->model())->item(index);
        return item && item->isEnabled();
    }
    bool parameterEnabled(int pid) { return enabled(parameters, parameters->findData(pid)); }
    bool sensorEnabled(int uid) { return enabled(sensors, sensors->findData(uid)); }
    QStringList rowTexts()
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* label = tree->itemWidget(tree->topLevelItem(i), 0)->findChild<QLabel*>();
            texts << (label ? label->text() : QString());
        }
        return texts;
    }
    QList<int> rowUids()
    {
        QList<int> uids;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            uids << tree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        return uids;
    }
    void removeRow(int uid)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toInt() == uid) {
                auto* image = tree->itemWidget(item, 0)->findChild<HoverImage*>();
                ASSERT_NE(image, nullptr);
                QTest::mouseClick(image, Qt::LeftButton);
                QTest::mouseClick(image, Qt::LeftButton); // a second click removes no other row
                processPendingEvents();
                return;
            }
        }
        FAIL() << "no row for " << uid;
    }
    // Picks the parameter, waits for its sensors, takes the sensor and adds it.
    void addSensor(int pid, int uid)
    {
        selectParameter(pid);
        ASSERT_TRUE(sensorsLoaded()) << pid;
        const int index = sensors->findData(uid);
        ASSERT_GE(index, 0) << uid;
        sensors->setCurrentIndex(index);
        add->click();
    }
    void press(QDialogButtonBox::StandardButton which)
    {
        dialog->findChild<QDialogButtonBox*>()->button(which)->click();
        processPendingEvents();
    }
    QString storedUids(int entry) { return storedValue(QStringLiteral("vehicles/1/graph/%1/uids").arg(entry)); }

    QPointer<GraphConfigurationView> dialog;
    QComboBox* parameters = nullptr;
    QComboBox* sensors = nullptr;
    QPushButton* add = nullptr;
    QTreeWidget* tree = nullptr;
    GraphConfigurationViewModel* viewModel = nullptr;
    int finished = 0;
};

// The petrol car with a latency on the reading of one PID (however the
// library words the request).
elmsim::Scenario slowPid(const std::string& pid, int ms)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    for (const char* suffix : {"", "1", "2"})
        scenario.timing.commands["01" + pid + suffix] = ms;
    return scenario;
}

} // namespace

TEST_F(GraphConfigTest, StoredChoiceBecomesRowsInOrderAndFullyChosenParametersAreDisabled)
{
    connectWith({{0x7E8, {201, 120, 40, 200, 130}}, {0x7E9, {50}}});
    open();

    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    const QSize treeHint = tree->sizeHint();
    EXPECT_EQ(dialog->sizeHint(), QSize(int(treeHint.width() * 2.2), int(treeHint.height() * 2.9)));
    EXPECT_EQ(tree->columnCount(), 1);
    EXPECT_EQ(tree->headerItem()->text(0), torvane::tr(TXT_Description));
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::NoSelection);
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->property("class").toString() == "TableLabel")
            labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{torvane::tr(TXT_Add_sensors_to_graph), torvane::tr(TXT_Selected_sensors)}));
    EXPECT_EQ(add->text(), torvane::tr(TXT_Add));

    EXPECT_EQ(rowUids(), (QList<int>{201, 120, 40, 200, 130}));
    EXPECT_EQ(rowTexts(), (QStringList{kO2 + " / Short Term Fuel Trim", "Engine RPM", "Calculated engine load",
                                       kO2 + " / Oxygen Sensor Output Voltage", "Vehicle Speed Sensor"}));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_NE(tree->itemWidget(tree->topLevelItem(i), 0)->findChild<HoverImage*>(), nullptr);

    // Only numeric parameters are offered, in the car's order.
    EXPECT_EQ(parameters->itemData(0).toInt(), 0x04);
    EXPECT_EQ(parameters->findData(0x03), -1); // fuel system status: no numeric sensor
    EXPECT_EQ(parameters->findData(0x1F), -1); // time since start: not numeric
    EXPECT_GE(parameters->findData(0xF5), 0);  // engine power, computed
    for (const int pid : {0x04, 0x0C, 0x0D, 0x14})
        EXPECT_FALSE(parameterEnabled(pid)) << pid;
    EXPECT_TRUE(parameterEnabled(0x05));
    EXPECT_TRUE(parameterEnabled(0x15));
    EXPECT_TRUE(parameters->isEnabled());
    EXPECT_TRUE(add->isEnabled());

    // Each fully chosen entry moved the selection on to the next free one:
    // the one after the last of them ends current, with its sensors.
    EXPECT_EQ(parameters->currentData().toInt(), 0x15);
    ASSERT_TRUE(sensorsLoaded());
    EXPECT_EQ(sensors->count(), 2);
    EXPECT_FALSE(sensors->isHidden());
    // A single sensor hides the sensor combo.
    selectParameter(0x05);
    ASSERT_TRUE(sensorsLoaded());
    EXPECT_TRUE(sensors->isHidden());
}

TEST_F(GraphConfigTest, NotConnectedOffersNothingAndOkKeepsTheStoredList)
{
    storeProfile({{0x7E8, {120, 130}}}, true);
    const std::string before = fileBytes();
    ASSERT_NE(before.find("120,130"), std::string::npos) << before;
    open();
    EXPECT_EQ(parameters->count(), 0);
    EXPECT_FALSE(parameters->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    press(QDialogButtonBox::Ok); // no current ECU: nothing is stored
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(GraphConfigTest, AddsUpToSixSensorsAndRefusesTheSeventh)
{
    connectWith({});
    open();
    ASSERT_EQ(parameters->currentData().toInt(), 0x04);
    ASSERT_TRUE(sensorsLoaded());
    add->click();
    // The parameter's only sensor is taken: its entry goes and the next one
    // is current, with its own sensors.
    EXPECT_FALSE(parameterEnabled(0x04));
    EXPECT_EQ(parameters->currentData().toInt(), 0x05);
    ASSERT_TRUE(sensorsLoaded());
    EXPECT_EQ(sensors->itemData(0).toInt(), 50);

    addSensor(0x14, 201);
    EXPECT_TRUE(parameterEnabled(0x14)); // its voltage is still free
    EXPECT_FALSE(sensorEnabled(201));
    EXPECT_EQ(sensors->currentData().toInt(), 200);
    add->click();
    EXPECT_FALSE(parameterEnabled(0x14));
    EXPECT_EQ(parameters->currentData().toInt(), 0x15);
    addSensor(0x0C, 120);
    addSensor(0x0D, 130);
    addSensor(0x05, 50);
    EXPECT_EQ(rowUids(), (QList<int>{40, 201, 200, 120, 130, 50}));
    EXPECT_EQ(rowTexts(), (QStringList{"Calculated engine load", kO2 + " / Short Term Fuel Trim",
                                       kO2 + " / Oxygen Sensor Output Voltage", "Engine RPM", "Vehicle Speed Sensor",
                                       "Engine Coolant Temperature"}));

    selectParameter(0x0E);
    ASSERT_TRUE(sensorsLoaded());
    {
        ModalAnswer answer(QMessageBox::Ok);
        add->click();
        ASSERT_TRUE(answer.answered());
        EXPECT_TRUE(answer.seen().messageBox);
        EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Active_sensors_limited));
        EXPECT_EQ(answer.seen().title, dialog->windowTitle());
        EXPECT_EQ(answer.seen().icon, QMessageBox::Information);
        EXPECT_EQ(answer.seen().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    EXPECT_EQ(tree->topLevelItemCount(), 6);
    EXPECT_TRUE(sensorEnabled(140));
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(storedUids(1), "40,201,200,120,130,50");
}

TEST_F(GraphConfigTest, TheLastFreeSensorDisablesTheListAndRemovingOneBringsItBack)
{
    // A car with two PIDs, RPM and speed. The library adds battery voltage,
    // engine power and torque: five sensors in all.
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    auto& pids = scenario.ecus.at(0).pids;
    for (auto it = pids.begin(); it != pids.end();)
        it = it->first == 0x0C || it->first == 0x0D ? std::next(it) : pids.erase(it);
    connectWith({}, scenario);
    open();
    ASSERT_EQ(parameters->count(), 5);

    for (int added = 0; added < 5; ++added) {
        ASSERT_TRUE(parameters->isEnabled()) << added;
        ASSERT_TRUE(add->isEnabled()) << added;
        // Power and torque are computed from samples: the first reading may
        // have none yet, so pick the parameter again until it has.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                if (sensors->count() > 0 && sensors->itemData(0).toInt() / 10 == parameters->currentData().toInt())
                    return true;
                viewModel->loadSensors(parameters->currentData().toInt());
                processEventsUntil([] { return false; }, 200);
                return false;
            },
            15000))
            << parameters->currentText().toStdString();
        add->click();
    }
    EXPECT_EQ(tree->topLevelItemCount(), 5);
    EXPECT_FALSE(parameters->isEnabled());
    EXPECT_FALSE(add->isEnabled());

    // The last parameter is still current: its sensor comes back as the
    // current, free entry, and Add takes it again.
    const int pid = parameters->currentData().toInt();
    const int uid = sensors->currentData().toInt();
    EXPECT_EQ(uid, rowUids().last());
    removeRow(uid);
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_TRUE(parameters->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(parameterEnabled(pid));
    EXPECT_TRUE(sensorEnabled(uid));
    EXPECT_EQ(sensors->currentData().toInt(), uid);
    add->click();
    EXPECT_EQ(rowUids().last(), uid);
    EXPECT_FALSE(add->isEnabled());
}

TEST_F(GraphConfigTest, RemovingARowFreesItsEntriesAndDropsTheUid)
{
    connectWith({{0x7E8, {120, 200, 201, 130, 130}}});
    open();
    EXPECT_FALSE(parameterEnabled(0x0C));
    EXPECT_FALSE(parameterEnabled(0x14));

    // A uid stored twice has two rows; a double click takes away one.
    removeRow(130);
    EXPECT_EQ(rowUids(), (QList<int>{120, 200, 201, 130}));

    // A parameter that is not current: its entry comes back.
    removeRow(120);
    EXPECT_TRUE(parameterEnabled(0x0C));
    EXPECT_EQ(rowUids(), (QList<int>{200, 201, 130}));

    removeRow(201);
    EXPECT_TRUE(parameterEnabled(0x14));
    selectParameter(0x14);
    ASSERT_TRUE(sensorsLoaded());
    EXPECT_FALSE(sensorEnabled(200));
    EXPECT_TRUE(sensorEnabled(201));
    EXPECT_EQ(sensors->currentData().toInt(), 201);

    // The current parameter: its sensor entry comes back too.
    removeRow(200);
    EXPECT_TRUE(sensorEnabled(200));
    EXPECT_EQ(rowUids(), (QList<int>{130}));
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(storedUids(1), "130");
}

TEST_F(GraphConfigTest, OkStoresTheChoiceInOrderAndReappliesTheProfileCancelAndCloseStoreNothing)
{
    connectWith({{0x7E9, {50}}});
    const std::string before = fileBytes();

    open();
    addSensor(0x0C, 120);
    press(QDialogButtonBox::Cancel);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(fileBytes(), before);

    open();
    addSensor(0x0C, 120);
    dialog->close();
    processPendingEvents();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(fileBytes(), before);

    // Ok stores and hands the profile to the library again.
    const float displacement = vehicles()->getVehicle("TST-1")->engineDisplacement();
    controller()->obdSettings()->setEngineDisplacement(displacement + 1.0f);
    open();
    addSensor(0x0C, 120);
    addSensor(0x0D, 130);
    addSensor(0x05, 50);
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(storedValue("vehicles/size"), "1");
    EXPECT_EQ(storedValue("vehicles/1/licenseplate"), "TST-1");
    EXPECT_EQ(storedValue("vehicles/1/graph/size"), "2");
    EXPECT_EQ(storedValue("vehicles/1/graph/1/ecuid"), "2024");
    EXPECT_EQ(storedUids(1), "120,130,50");
    EXPECT_EQ(storedValue("vehicles/1/graph/2/ecuid"), "2025");
    EXPECT_EQ(storedUids(2), "50");
    EXPECT_FLOAT_EQ(controller()->obdSettings()->engineDisplacement(), displacement);
}

TEST_F(GraphConfigTest, AStoredListBeyondTheLimitLoadsUnchangedAndAnUnknownUidSurvivesOk)
{
    connectWith({{0x7E8, {40, 50, 60, 70, 110, 120, 130, 9990}}});
    open();
    EXPECT_EQ(rowUids(), (QList<int>{40, 50, 60, 70, 110, 120, 130})); // 9990: no row
    ASSERT_EQ(parameters->currentData().toInt(), 0x0E);
    ASSERT_TRUE(sensorsLoaded());
    const auto refused = [this] {
        ModalAnswer answer(QMessageBox::Ok);
        add->click();
        return answer.answered() && answer.seen().text == torvane::tr(TXT_Active_sensors_limited);
    };
    EXPECT_TRUE(refused());
    removeRow(40);
    removeRow(50);
    // Six left, the unknown one among them.
    EXPECT_TRUE(refused());
    EXPECT_EQ(tree->topLevelItemCount(), 5);
    removeRow(60);
    add->click();
    EXPECT_EQ(rowUids(), (QList<int>{70, 110, 120, 130, 140}));
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(storedUids(1), "70,110,120,130,9990,140");
}

TEST_F(GraphConfigTest, AddDoesNothingWhileTheSensorsLoadOrAfterAFailedRead)
{
    connectWith({}, slowPid("14", 700));
    injectFault(elmsim::FaultRule("0115", elmsim::FaultKind::NoData));
    open();
    ASSERT_TRUE(sensorsLoaded());

    // While the slow list loads, the former parameter's sensors are gone.
    QSignalSpy updated(viewModel, &GraphConfigurationViewModel::updated);
    selectParameter(0x14);
    EXPECT_EQ(sensors->count(), 0);
    add->click();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    ASSERT_TRUE(sensorsLoaded());
    add->click();
    EXPECT_EQ(rowUids(), (QList<int>{200}));

    // NO DATA: an empty list, and nothing to add.
    updated.clear();
    selectParameter(0x15);
    ASSERT_TRUE(processEventsUntil([&] { return updated.count() == 1; }));
    EXPECT_EQ(sensors->count(), 0);
    add->click();
    EXPECT_EQ(rowUids(), (QList<int>{200}));
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(storedUids(1), "200");
}

TEST_F(GraphConfigTest, AQuickSwitchKeepsTheSecondParametersSensors)
{
    connectWith({}, slowPid("14", 700));
    open();
    ASSERT_TRUE(sensorsLoaded());
    QSignalSpy updated(viewModel, &GraphConfigurationViewModel::updated);
    selectParameter(0x14);
    selectParameter(0x0D);
    ASSERT_TRUE(sensorsLoaded());
    // Let the slow read of the first one end too.
    processEventsUntil([] { return false; }, 1200);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(sensors->count(), 1);
    EXPECT_EQ(sensors->itemData(0).toInt(), 130);
    add->click();
    EXPECT_EQ(rowTexts(), QStringList{"Vehicle Speed Sensor"});
}

TEST_F(GraphConfigTest, AListForAnEarlierParameterIsDroppedWhateverItsOrder)
{
    // Straight on the view model: the first list, though it ends first, is
    // no longer wanted once another parameter has been asked for.
    connectWith({});
    GraphConfigurationViewModel model(services().parameterRepository(), services().ecuManager(), vehicles(), nullptr);
    QSignalSpy updated(&model, &GraphConfigurationViewModel::updated);
    model.loadSensors(0x14);
    model.loadSensors(0x0C);
    ASSERT_TRUE(processEventsUntil([&] { return updated.count() == 1; }));
    processEventsUntil([] { return false; }, 300);
    ASSERT_EQ(updated.count(), 1);
    const auto list = updated.at(0).at(0).value<QList<std::shared_ptr<SensorItemViewModel>>>();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0)->uid, 120);
}

TEST_F(GraphConfigTest, OkWithoutACurrentProfileKeepsTheChoiceForTheSessionUnstored)
{
    // A car whose VIN matches no profile: connected, but no profile is current.
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    scenario.ecus.at(0).info.erase(0x02);
    startSimulator(scenario);
    storeProfile({{0x7E8, {130}}}, false);
    ASSERT_EQ(connectAdapter(), nullptr);
    processEventsUntil([] { return false; }, 300);
    ASSERT_EQ(vehicles()->currentVehicleId(), "");
    const std::string before = fileBytes();
    open();
    auto* note = dialog->findChild<QLabel*>("sessionNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), torvane::tr(TXT_Edit_choices_kept_for_session));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    addSensor(0x0C, 120);
    EXPECT_EQ(rowUids(), QList<int>{120});
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(fileBytes(), before) << "nothing stored";
    // Kept for the session: the graph page and the dialog find it again.
    VehicleDescriptor::UidMap graph;
    vehicles()->getVehicle("")->graph(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E8, {120}}}));
    open();
    EXPECT_EQ(rowUids(), QList<int>{120});
}

// Its own title, apart from the live table's sensor selection; OK and Cancel
// in the user's language.
TEST_F(GraphConfigTest, TitleAndButtonsSpeakTheUsersLanguage)
{
    LanguageGuard dutch(kDutch);
    storeProfile({}, true);
    open();
    auto* title = dialog->findChild<ViewHeader*>()->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), torvane::tr(TXT_Sensor_Graph).toUpper());
    EXPECT_NE(title->text(), torvane::tr(TXT_Select_sensors_to_monitor).toUpper());
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Akkoord"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuleren"));
}

// Enter confirms the dialog with its choice as it stands, also right after
// a click on Add: it adds nothing more.
TEST_F(GraphConfigTest, EnterPressesOkAndAddsNoSensor)
{
    connectWith({});
    open();
    ASSERT_TRUE(sensorsLoaded());
    add->setFocus();
    add->click();
    ASSERT_EQ(rowUids(), QList<int>{40});
    QTest::keyClick(add, Qt::Key_Return);
    processPendingEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(storedUids(1), "40");
}
