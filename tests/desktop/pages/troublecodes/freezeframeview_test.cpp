// The freeze frame page over the program's own controller, the real
// trouble-code repository and library, and the simulated car on 127.0.0.1:
// the frames and their snapshots, the scan's end, failed frames and
// parameters, frame choices from the cache, ECU changes, disconnects and
// overlapping loads.

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pagefixture.h"
#include "pages/troublecodes/freezeframeview.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/troublecodereport.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

elmsim::PidValue bytes(elmsim::Bytes data)
{
    elmsim::PidValue value;
    value.bytes = std::move(data);
    return value;
}

// petrol_can with a second frame (P0133), which also holds PID 14 (oxygen
// sensor voltage and fuel trim).
elmsim::Scenario twoFrames()
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    elmsim::FreezeFrame frame;
    frame.frame = 1;
    frame.dtc = "P0133";
    frame.pids[0x0C] = bytes({0x0F, 0xA0});
    frame.pids[0x0D] = bytes({0x28});
    frame.pids[0x14] = bytes({0x5A, 0x80});
    scenario.ecus[0].freezeFrames.push_back(frame);
    return scenario;
}

class FreezeFrameViewTest : public PageFixture {
protected:
    ~FreezeFrameViewTest() override
    {
        setSaveFileDialog({});
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    void makePage()
    {
        m_window = makePageWindow({900, 600}, [this](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new FreezeFrameView(controller(), pageHeader, parent);
        });
        const auto trees = page->findChildren<CTreeWidget*>();
        codeTree = trees.value(0);
        parameterTree = trees.value(1);
        if (codeTree && codeTree->columnCount() != 4)
            std::swap(codeTree, parameterTree);
        frames = page->findChild<QComboBox*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    void showAgain()
    {
        m_window->hide();
        show();
    }
    bool loaded() const { return refreshButton->isEnabled(); }
    bool waitLoaded()
    {
        return processEventsUntil([&] { return loaded(); }, 20000);
    }
    // "FER": frame selector, Export, Refresh enabled or not.
    std::string controls() const
    {
        std::string s;
        for (QWidget* w :
             {static_cast<QWidget*>(frames), static_cast<QWidget*>(exportButton), static_cast<QWidget*>(refreshButton)})
            s += w->isEnabled() ? '1' : '0';
        return s;
    }
    QStringList frameItems() const
    {
        QStringList out;
        for (int i = 0; i < frames->count(); ++i)
            out << frames->itemText(i) + "=" + frames->itemData(i, Qt::UserRole).toString();
        return out;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < parameterTree->topLevelItemCount(); ++i)
            out << parameterTree->topLevelItem(i)->text(c).trimmed();
        return out;
    }
    QString code() const
    {
        return codeTree->topLevelItemCount() ? codeTree->topLevelItem(0)->text(0).trimmed() : QString();
    }
    void chooseFrame(int index)
    {
        frames->setCurrentIndex(index);
        emit frames->activated(index);
    }
    void chooseEcu(uint32_t id)
    {
        ASSERT_TRUE(processEventsUntil([&] { return ecuBox->findData(QVariant::fromValue(id)) >= 0; }));
        const int index = ecuBox->findData(QVariant::fromValue(id));
        ecuBox->setCurrentIndex(index);
        emit ecuBox->activated(index);
    }
    size_t commandCount() { return simulator().engine().commandLog().size(); }
    std::vector<std::string> commandsSince(size_t start)
    {
        const auto log = simulator().engine().commandLog();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(start, log.size())), log.end());
    }
    static int count(const std::vector<std::string>& commands, const std::string& command)
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    FreezeFrameView* page = nullptr;
    CTreeWidget* codeTree = nullptr;
    CTreeWidget* parameterTree = nullptr;
    QComboBox* frames = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

TEST_F(FreezeFrameViewTest, ThePetrolCarsFrameWithItsSnapshot)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    ASSERT_NE(codeTree, nullptr);
    ASSERT_NE(parameterTree, nullptr);
    show();
    ASSERT_TRUE(waitLoaded());

    // The cards' texts.
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(torvane::tr(TXT_Freeze_Frame) + " #"));
    EXPECT_TRUE(labels.contains(torvane::tr(TXT_Diagnostic_Trouble_Code) + " & " + torvane::tr(TXT_Sensor_Snapshots)));
    ASSERT_NE(page->findChild<HelpWidget*>(), nullptr);
    EXPECT_EQ(page->findChild<HelpWidget*>()->toolTip(),
              torvane::tr(TXT_Help_freeze_frame) + " " + torvane::tr(TXT_Help_freeze_frame_dtc) + ".");
    EXPECT_EQ(codeTree->height(), codeTree->header()->height() + 28);
    EXPECT_TRUE(parameterTree->alternatingRowColors());
    EXPECT_EQ(parameterTree->header()->sectionResizeMode(1), QHeaderView::Stretch);

    EXPECT_EQ(frameItems(), QStringList{torvane::tr(TXT_Freeze_Frame) + "  #0=0"});
    EXPECT_EQ(controls(), "111");
    EXPECT_TRUE(ecuBox->isEnabled());
    ASSERT_EQ(codeTree->topLevelItemCount(), 1);
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(codeTree->topLevelItem(0)->text(1).trimmed(), "Powertrain");
    EXPECT_EQ(column(0), (QStringList{"$04", "$05", "$06", "$07", "$0B", "$0C", "$0D", "$11"}));
    for (int i = 0; i < parameterTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = parameterTree->topLevelItem(i);
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), row->text(0).trimmed().mid(1).toInt(nullptr, 16));
        EXPECT_EQ(row->childCount(), 0);
        EXPECT_FALSE(row->text(1).trimmed().isEmpty());
        EXPECT_FALSE(row->text(2).trimmed().isEmpty()) << row->text(0).toStdString();
    }
    // 1A F8 / 4 = 1726 rpm.
    EXPECT_TRUE(column(2)[5].startsWith("1726")) << column(2)[5].toStdString();
    EXPECT_EQ(codeTree->message(), QString());
    EXPECT_EQ(parameterTree->message(), QString());
}

TEST_F(FreezeFrameViewTest, TwoFramesTheScansEndAndAChoiceFromTheCache)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    const size_t start = commandCount();
    show();
    ASSERT_TRUE(waitLoaded());
    const auto sent = commandsSince(start);
    EXPECT_EQ(count(sent, "020201"), 1);
    // Unanswered: asked once more after the status (0101) came.
    EXPECT_EQ(count(sent, "020202"), 2);
    EXPECT_EQ(count(sent, "020203"), 0);
    EXPECT_EQ(frameItems(),
              (QStringList{torvane::tr(TXT_Freeze_Frame) + "  #0=0", torvane::tr(TXT_Freeze_Frame) + "  #1=1"}));
    EXPECT_EQ(frames->currentIndex(), 0);
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(parameterTree->topLevelItemCount(), 8);

    // Frame 1 comes from what the load read: nothing of it is asked again
    // (the lamp's status, 0101, follows the unanswered frame 2).
    const size_t before = commandCount();
    chooseFrame(1);
    ASSERT_TRUE(waitLoaded());
    for (const auto& command : commandsSince(before)) {
        if (command != "0101") {
            EXPECT_NE(command.substr(command.size() - 2), "01") << command;
        }
    }
    EXPECT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->currentIndex(), 1);
    ASSERT_EQ(codeTree->topLevelItemCount(), 1);
    EXPECT_EQ(code(), "P0133");
    EXPECT_EQ(column(0), (QStringList{"$0C", "$0D", "$14"}));
    // PID 14: no value of its own, one expanded child per sensor.
    QTreeWidgetItem* o2 = parameterTree->topLevelItem(2);
    EXPECT_EQ(o2->text(2).trimmed(), QString());
    ASSERT_EQ(o2->childCount(), 2);
    EXPECT_TRUE(o2->isExpanded());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(o2->child(i)->text(0).trimmed(), QString());
        EXPECT_FALSE(o2->child(i)->text(1).trimmed().isEmpty());
        EXPECT_FALSE(o2->child(i)->text(2).trimmed().isEmpty());
        EXPECT_EQ(o2->child(i)->data(0, Qt::UserRole).toInt(), 0x14 * 10 + i);
    }
    EXPECT_EQ(o2->data(0, Qt::UserRole).toInt(), 0x14);

    // Refresh reads the car again and stays on the chosen frame.
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->currentIndex(), 1);
    EXPECT_EQ(code(), "P0133");
    EXPECT_EQ(column(0), (QStringList{"$0C", "$0D", "$14"}));
    showAgain();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->currentIndex(), 1);
    EXPECT_EQ(code(), "P0133");

    // A frame the car no longer holds: the first one.
    injectFault({"020201", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->count(), 1);
    EXPECT_EQ(frames->currentIndex(), 0);
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(parameterTree->topLevelItemCount(), 8);
    EXPECT_EQ(codeTree->message(), QString());
}

// A value the frame holds that goes unanswered keeps its row, in the frame's
// order, named and with the failure as its value; the report says the same.
// The failure is not kept: once the car answers, the report has the value.
TEST_F(FreezeFrameViewTest, AValueThatCannotBeReadKeepsItsRowAndSaysSo)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    injectFault({"020C00", elmsim::FaultKind::NoData});
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(column(0), (QStringList{"$04", "$05", "$06", "$07", "$0B", "$0C", "$0D", "$11"}));
    const QTreeWidgetItem* rpm = parameterTree->topLevelItem(5);
    ASSERT_NE(rpm, nullptr);
    EXPECT_EQ(rpm->data(0, Qt::UserRole).toInt(), 0x0C);
    EXPECT_EQ(rpm->text(1).trimmed(), "Engine RPM");
    EXPECT_EQ(rpm->text(2).trimmed(), failure);
    EXPECT_EQ(rpm->childCount(), 0);
    EXPECT_EQ(column(2).count(failure), 1) << column(2).join('|').toStdString();
    EXPECT_EQ(parameterTree->message(), QString());

    const QString saved = exportedReport(exportButton, 30000);
    EXPECT_TRUE(saved.contains("\n * Engine RPM: " + failure + "\n * Vehicle Speed Sensor: 50 km/h\n"))
        << saved.toStdString();

    clearFaults();
    const QString again = exportedReport(exportButton, 30000);
    EXPECT_TRUE(again.contains("\n * Engine RPM: 1726 RPM\n")) << again.toStdString();
    EXPECT_FALSE(again.contains(failure)) << again.toStdString();
}

TEST_F(FreezeFrameViewTest, NoFrameShowsTheTwoMessages)
{
    // A frame stored with 0000 is no frame either.
    elmsim::Scenario zero = elmsim::Scenario::load("petrol_can");
    zero.ecus[0].freezeFrames[0].dtc = "P0000";
    for (const auto& scenario : {elmsim::Scenario::load("four_bank"), zero}) {
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr) << scenario.name;
        makePage();
        show();
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(frames->count(), 0);
        EXPECT_EQ(codeTree->topLevelItemCount(), 0);
        EXPECT_EQ(parameterTree->topLevelItemCount(), 0);
        EXPECT_EQ(codeTree->message(), torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected));
        EXPECT_EQ(parameterTree->message(),
                  torvane::tr(TXT_Parameter_values_available_only_when_Diagnostic_Trouble_Code_detected));
        EXPECT_TRUE(exportButton->isEnabled());
        EXPECT_TRUE(refreshButton->isEnabled());
        delete m_window;
        m_window = nullptr;
        disconnectAdapter();
    }
}

TEST_F(FreezeFrameViewTest, NotConnectedAndADisconnectDuringALoad)
{
    makePage();
    show();
    processPendingEvents();
    EXPECT_EQ(controls(), "000");
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    // Nothing was read: said so, as on the code lists beside this tab.
    EXPECT_EQ(codeTree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_EQ(parameterTree->message(), QString());

    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    showAgain();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->count(), 2);

    simulator().engine().setLatency("020D00", 400);
    refreshButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return frames->count() == 1; }));
    disconnectAdapter();
    processEventsUntil([] { return false; }, 600);
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(frames->count(), 0);
    EXPECT_EQ(controls(), "000");
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(codeTree->topLevelItemCount(), 0);
    EXPECT_EQ(parameterTree->topLevelItemCount(), 0);
    EXPECT_EQ(codeTree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_EQ(parameterTree->message(), QString());
    showAgain();
    processPendingEvents();
    EXPECT_EQ(codeTree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_EQ(controls(), "000");
}

// The adapter stops answering: the frame read failed, which is no proof that
// no frame is stored. Once it answers again the next read (nothing of the
// failure kept) finds the frame.
TEST_F(FreezeFrameViewTest, AFailedFrameReadIsNotNoFrame)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    injectFault({"", elmsim::FaultKind::Silence});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && !codeTree->message().isEmpty(); }, 30000));
    clearFaults();
    EXPECT_EQ(frames->count(), 0);
    EXPECT_EQ(codeTree->topLevelItemCount(), 0);
    EXPECT_EQ(codeTree->message(), torvane::tr(TXT_Request_timeout_or_failure));
    EXPECT_NE(codeTree->message(), torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected));

    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->count(), 1);
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(codeTree->message(), QString());
}

// Every frame answer comes late, past the frame request's time-out (an
// adapter slow over the frames, as over a wireless link): the late answer
// is the frame's own, so the tab and the report show both frames, and the
// scan ends where the car's late "NO DATA" says there is no further frame;
// never "no frame" for a frame the car holds.
TEST_F(FreezeFrameViewTest, EveryFrameAnswerLateShowsTheFramesNeverNoFrame)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    for (const char* frame : {"020200", "020201", "020202"})
        simulator().engine().setLatency(frame, 1700);
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && frames->count() == 2; }, 40000));
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(codeTree->message(), QString());
    EXPECT_NE(codeTree->message(), torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected));
    auto* failureLabel = page->findChild<QLabel*>("frameFailure");
    ASSERT_NE(failureLabel, nullptr);
    EXPECT_FALSE(failureLabel->isVisible());

    const QString saved = exportedReport(exportButton, 60000);
    ASSERT_FALSE(saved.isEmpty());
    const QString frame = ":: " + torvane::tr(TXT_Freeze_Frame);
    EXPECT_TRUE(saved.contains(frame + " #0 ::\n * P0300: ")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(frame + " #1 ::\n * P0133: ")) << saved.toStdString();
    EXPECT_FALSE(saved.contains(torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected)))
        << saved.toStdString();
}

// A failure while reading a later frame (the frame and the ECU's status both
// unanswered) is no end of the frames: the frames read stay shown, the strip
// beside the selector names the frame that could not be read, and the report
// has its section with the failure. Once the car answers again, Refresh finds
// the frame.
TEST_F(FreezeFrameViewTest, AFailureAfterTheFirstFrameIsNoLastFrame)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(frames->count(), 2);
    auto* failureLabel = page->findChild<QLabel*>("frameFailure");
    ASSERT_NE(failureLabel, nullptr);
    EXPECT_FALSE(failureLabel->isVisible());

    injectFault({"020201", elmsim::FaultKind::NoData});
    injectFault({"0101", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    EXPECT_EQ(frameItems(), QStringList{torvane::tr(TXT_Freeze_Frame) + "  #0=0"});
    EXPECT_EQ(code(), "P0300");
    EXPECT_EQ(parameterTree->topLevelItemCount(), 8);
    EXPECT_EQ(codeTree->message(), QString());
    EXPECT_TRUE(failureLabel->isVisible());
    EXPECT_EQ(failureLabel->text(), torvane::tr(TXT_Freeze_Frame) + "  #1: " + failure);

    const QString saved = exportedReport(exportButton, 30000);
    ASSERT_FALSE(saved.isEmpty());
    const QString frame = ":: " + torvane::tr(TXT_Freeze_Frame);
    EXPECT_TRUE(saved.contains(frame + " #0 ::\n * P0300: ")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(frame + " #1 ::\n * " + failure + "\n")) << saved.toStdString();

    // A Refresh clears the word; the car answers again and holds frame 1.
    clearFaults();
    refreshButton->click();
    EXPECT_FALSE(failureLabel->isVisible());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(frames->count(), 2);
    EXPECT_FALSE(failureLabel->isVisible());
}

// After a good read, a Refresh that fails: the tab says the read failed,
// and so does the saved report, never the frame read before as if current.
TEST_F(FreezeFrameViewTest, AnExportAfterAFailedRefreshSaysWhatTheTabSays)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(code(), "P0300");
    // The code lists of the report come from what the code tab read.
    const auto repository = services().troubleCodeRepository();
    for (auto list : {&tvn::TroubleCodeRepository::getConfirmedCodes, &tvn::TroubleCodeRepository::getPendingCodes,
                      &tvn::TroubleCodeRepository::getPermanentCodes})
        ((*repository).*list)(false, nullptr);

    injectFault({"", elmsim::FaultKind::Silence});
    refreshButton->click();
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && codeTree->message() == failure; }, 30000));
    EXPECT_EQ(codeTree->topLevelItemCount(), 0);

    const QString saved = exportedReport(exportButton, 30000);
    ASSERT_FALSE(saved.isEmpty());
    clearFaults();
    const QString section = ":: " + torvane::tr(TXT_Freeze_Frame) + " #0 ::\n";
    EXPECT_TRUE(saved.contains(section + " * " + failure + "\n")) << saved.toStdString();
    EXPECT_FALSE(saved.contains(section + " * P0300")) << saved.toStdString();
}

TEST_F(FreezeFrameViewTest, EcuChangesVisibleAndHidden)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(frames->count(), 2);

    // Visible: the transmission unit has no frame; its read empties the selector.
    chooseEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return frames->count() == 0 && loaded(); }));
    EXPECT_EQ(codeTree->message(), torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected));

    // Hidden: nothing is read until the page shows again, which then shows
    // only the frames of the engine unit.
    page->hide();
    const size_t start = commandCount();
    chooseEcu(0x7E8);
    processEventsUntil([] { return false; }, 300);
    for (const auto& command : commandsSince(start))
        EXPECT_NE(command.rfind("02", 0), 0u) << command;
    page->show();
    ASSERT_TRUE(processEventsUntil([&] { return frames->count() == 2 && loaded(); }));
    EXPECT_EQ(code(), "P0300");
}

TEST_F(FreezeFrameViewTest, AnEcuChosenWhileHiddenStartsAtItsFirstFrame)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    chooseFrame(1);
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(code(), "P0133");

    // Chosen on another tab of the page: the frame chosen for the engine
    // unit before does not carry over to its next showing.
    page->hide();
    int changes = 0;
    QObject::connect(header, &PageHeaderView::ecuChanged, [&] { ++changes; });
    chooseEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }));
    chooseEcu(0x7E8);
    ASSERT_TRUE(processEventsUntil([&] { return changes == 2; }));
    page->show();
    ASSERT_TRUE(processEventsUntil([&] { return frames->count() == 2 && loaded(); }, 20000));
    EXPECT_EQ(frames->currentIndex(), 0);
    EXPECT_EQ(code(), "P0300");
}

TEST_F(FreezeFrameViewTest, OverlappingLoadsNeverDoubleItemsOrRows)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    simulator().engine().setLatency("020200", 300);
    show();
    processEventsUntil([] { return false; }, 50);
    showAgain();
    emit header->ecuChanged();
    ASSERT_TRUE(waitLoaded());
    processEventsUntil([] { return false; }, 700);
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(frames->count(), 2);
    EXPECT_EQ(codeTree->topLevelItemCount(), 1);
    EXPECT_EQ(parameterTree->topLevelItemCount(), 8);
    QStringList ids = column(0);
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 8);
}

TEST_F(FreezeFrameViewTest, ExportWritesTheTroubleCodeReport)
{
    startSimulator(twoFrames());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    const QString saved = exportedReport(exportButton);
    ASSERT_FALSE(saved.isEmpty());
    const QString expected = buildTroubleCodeReport(services().troubleCodeRepository()) + "\n";
    // The heading carries the time; the rest is the builder's text.
    EXPECT_EQ(saved.mid(saved.indexOf('\n')), expected.mid(expected.indexOf('\n')));
    EXPECT_TRUE(saved.contains(":: Freeze Frame #1 ::\n * P0133: "));
}

} // namespace
