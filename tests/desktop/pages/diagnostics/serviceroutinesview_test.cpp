// The service routines page over the program's own controller, the real
// routine repository and library, and the simulated car on 127.0.0.1: the
// list per ECU, activation and its answers, the states of the page, a lost
// link and the selection strip's colour in both schemes.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/tracelogger.h"
#include "pagefixture.h"
#include "pages/diagnostics/serviceroutinesview.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/routinerepository.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Keeps the ERROR lines logged while it exists.
class ErrorLines : public vantrel::ITraceLogger {
public:
    // The logger is registered by address, so this object must outlive any logging until its
    // destructor unregisters it. Nothing here puts back a logger that was set earlier, so two of
    // these should not overlap.
    ErrorLines() { vantrel::setTraceLogger(this); }
    ~ErrorLines() override { vantrel::clearTraceLogger(); }
    void log(const char*, int, int level, const std::string& text) override
    {
        if (level != vantrel::LOG_LEVEL_ERROR)
            return;
        // Lines can be logged from worker threads while the test polls contains() from the event
        // loop, so both sides take the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(text);
    }
    bool contains(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Compares whole lines, so a logged line with anything before or after the text does not
        // match.
        return std::find(m_lines.begin(), m_lines.end(), text) != m_lines.end();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The names the page shows for the routine ids 1, 2 and 3, in that order. The tests look up rows
// and box entries by these exact texts.
const QString kLeakTest = QStringLiteral("Evaporative system leak test");
const QString kRegeneration = QStringLiteral("Particulate Filter Regeneration");
const QString kInducement = QStringLiteral("Inducement System Reinitialization");

// petrol_can with the routines 1, 2 and 3 on its engine ECU.
elmsim::Scenario threeRoutines()
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    // Replaces the ECU's whole list, which is why id 1 appears here again. Each entry pairs a
    // routine id with five values, all zero.
    scenario.ecus[0].tests08 = {{1, {0, 0, 0, 0, 0}}, {2, {0, 0, 0, 0, 0}}, {3, {0, 0, 0, 0, 0}}};
    return scenario;
}

// Holds the page window and finds its widgets for the tests. The usual order is simulator,
// connectAdapter, makePage, show, waitLoaded; a test that wants the unconnected page calls
// makePage first.
class ServiceRoutinesViewTest : public PageFixture {
protected:
    ~ServiceRoutinesViewTest() override
    {
        // The window goes first, so workers that finish during the wait find no page to update.
        // The last call delivers what they queued before the rest of the fixture is torn down. A
        // test that never made a window deletes null, which does nothing.
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    // Builds the window without showing it, so a test can still change the state before the first
    // show. Calling it again overwrites the pointers, so the earlier window must be deleted first.
    void makePage()
    {
        // The callback fills in header and page while the window is being built; the lookups below
        // depend on both.
        m_window = makePageWindow({900, 500}, [this](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new ServiceRoutinesView(controller(), pageHeader, parent);
        });
        tree = page->findChild<CTreeWidget*>();
        box = page->findChild<QComboBox*>();
        activateButton = findButton(page, torvane::tr(TXT_Activate));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
        // The description has no name to search for, so it is recognised as the label with word
        // wrap. If several wrapped, the last one found would be taken.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->wordWrap())
                description = label;
        }
    }
    void show() { showWindow(m_window); }
    void showAgain()
    {
        // Showing a visible window again brings no new show event, so it is hidden first.
        m_window->hide();
        show();
    }
    // A load has ended: the controls are back, or the list was empty.
    bool waitLoaded()
    {
        // True at once if an earlier state already meets it, such as a message left from before or
        // a button not yet disabled. After a change of ECU or a second show, tests therefore wait
        // first for a sign of the new state.
        return processEventsUntil([&] { return activateButton->isEnabled() || !tree->message().isEmpty(); }, 20000);
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(c).trimmed();
        return out;
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QString status(const QString& name) const
    {
        // A name without a row gives an empty string, so waiting for "not Unknown" also ends when
        // the row has vanished; an exact comparison has to follow.
        const int row = static_cast<int>(column(0).indexOf(name));
        return row < 0 ? QString() : column(1).at(row);
    }
    void choose(const QString& name)
    {
        const int index = box->findText(name);
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_GE(index, 0) << name.toStdString();
        box->setCurrentIndex(index);
    }
    size_t commandCount() { return simulator().engine().commandLog().size(); }
    // Requests of a routine (service 08 with that test id) since `start`.
    int routineRequests(size_t start, const std::string& tid)
    {
        // Works on one copy of the log, so both iterators belong to the same container even if
        // more commands arrive meanwhile.
        const auto log = simulator().engine().commandLog();
        // Matches by prefix: for tid "02" any command beginning with "0802" counts, whatever
        // follows. The clamp keeps the start iterator valid when the log is shorter than the mark.
        return static_cast<int>(std::count_if(log.begin() + static_cast<long>(std::min(start, log.size())), log.end(),
                                              [&](const std::string& c) { return c.rfind("08" + tid, 0) == 0; }));
    }
    void chooseEcu(obd::EcuId id)
    {
        const int index = ecuBox->findData(QVariant::fromValue(id), Qt::UserRole);
        ASSERT_GE(index, 0);
        ecuBox->setCurrentIndex(index);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is sent by hand to imitate one.
        emit ecuBox->activated(index);
    }

    // Null until makePage() runs. Only the window is deleted by the tests; the other pointers are
    // borrowed and must not be used after that.
    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    ServiceRoutinesView* page = nullptr;
    CTreeWidget* tree = nullptr;
    QComboBox* box = nullptr;
    QPushButton* activateButton = nullptr;
    QLabel* description = nullptr;
    QComboBox* ecuBox = nullptr;
};

TEST_F(ServiceRoutinesViewTest, NotConnectedTheLayoutAndTheEmptyPage)
{
    makePage();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0), torvane::tr(TXT_Description));
    EXPECT_EQ(tree->headerItem()->text(1), torvane::tr(TXT_Status));
    EXPECT_EQ(findButton(page, torvane::tr(TXT_Export)), nullptr);
    EXPECT_EQ(findButton(page, torvane::tr(TXT_Refresh)), nullptr);

    show();
    processPendingEvents();
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_FALSE(description->isVisible());

    // Connected, a load clears the message and lists the car's routine.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    showAgain();
    // Checked before the wait, because a "Not connected" message still standing would make
    // waitLoaded() return immediately.
    EXPECT_EQ(tree->message(), QString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(column(0), QStringList{kLeakTest});
    EXPECT_EQ(tree->message(), QString());
}

TEST_F(ServiceRoutinesViewTest, TheCarsRoutineIsListedWithItsDescription)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(entries(), QStringList{kLeakTest});
    // The entry carries the routine's id as user data, here 1 for the leak test.
    EXPECT_EQ(box->itemData(0, Qt::UserRole), QVariant(1));
    EXPECT_EQ(column(0), QStringList{kLeakTest});
    EXPECT_EQ(column(1), QStringList{torvane::tr(TXT_Unknown)});
    EXPECT_TRUE(description->isVisible());
    EXPECT_TRUE(description->text().startsWith("This service enables the conditions"));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_EQ(tree->message(), QString());
}

TEST_F(ServiceRoutinesViewTest, ThreeRoutinesInIdOrderTheFirstChosen)
{
    startSimulator(threeRoutines());
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    const QStringList names{kLeakTest, kRegeneration, kInducement};
    EXPECT_EQ(entries(), names);
    EXPECT_EQ(column(0), names);
    EXPECT_EQ(column(1), QStringList(3, torvane::tr(TXT_Unknown)));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_TRUE(description->text().startsWith("This service enables the conditions"));

    // Each entry shows its own description.
    choose(kRegeneration);
    EXPECT_TRUE(description->isVisible());
    EXPECT_TRUE(description->text().startsWith("This service requests the vehicle to initiate a PF regeneration"));
}

TEST_F(ServiceRoutinesViewTest, ActivationShowsTheAnswersAndShowingAgainForgetsThem)
{
    elmsim::Scenario scenario = threeRoutines();
    // Routine 3 is refused with the code 0x22, which the page is expected to show as "Conditions
    // not correct".
    scenario.ecus[0].negatives["0803"] = 0x22;
    startSimulator(scenario);
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());

    // Acknowledged: busy at once, the rows kept; one request; the choice stays.
    choose(kRegeneration);
    // The mark is taken before the click, so requests made while loading are not counted.
    size_t start = commandCount();
    activateButton->click();
    // No events have run since the click, so these checks require the controls to be disabled
    // within the click handler itself.
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    ASSERT_TRUE(processEventsUntil([&] { return status(kRegeneration) == torvane::tr(TXT_Acknowledged); }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(routineRequests(start, "02"), 1);
    EXPECT_EQ(routineRequests(start, "01") + routineRequests(start, "03"), 0);
    EXPECT_EQ(box->currentText(), kRegeneration);
    EXPECT_EQ(status(kLeakTest), torvane::tr(TXT_Unknown));
    EXPECT_TRUE(ecuBox->isEnabled());

    // Refused with a negative response: the library's text of its code.
    choose(kInducement);
    activateButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return status(kInducement) != torvane::tr(TXT_Unknown); }));
    EXPECT_EQ(status(kInducement), torvane::tr(TXT_Failed) + ": Conditions not correct");
    EXPECT_EQ(status(kRegeneration), torvane::tr(TXT_Acknowledged));
    ASSERT_TRUE(waitLoaded());

    // Shown again: read from the ECU, every status back to "Unknown".
    showAgain();
    // Waits for the statuses first: until the reload starts, the old rows and an enabled button
    // could satisfy waitLoaded().
    ASSERT_TRUE(processEventsUntil([&] { return column(1) == QStringList(3, torvane::tr(TXT_Unknown)); }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(entries(), (QStringList{kLeakTest, kRegeneration, kInducement}));
}

TEST_F(ServiceRoutinesViewTest, AnotherEcuWithoutRoutinesLeavesNoneOfTheFirstBehind)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    // Leaves an "Acknowledged" behind on purpose, so the end of the test can tell a fresh list
    // from a remembered one.
    activateButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return status(kLeakTest) == torvane::tr(TXT_Acknowledged); }));
    ASSERT_TRUE(waitLoaded());

    chooseEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return !tree->message().isEmpty(); }));
    processPendingEvents();
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_supported_by_the_ECU));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_FALSE(description->isVisible());
    // The ECU box is waited for separately, since the message alone does not prove that it has
    // been enabled again.
    ASSERT_TRUE(processEventsUntil([&] { return ecuBox->isEnabled(); }));

    // Back on the engine ECU: its routine as the ECU lists it, no old answer.
    chooseEcu(0x7E8);
    // The gearbox's message would satisfy waitLoaded() on its own, so the single entry is awaited
    // first.
    ASSERT_TRUE(processEventsUntil([&] { return box->count() == 1; }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(column(1), QStringList{torvane::tr(TXT_Unknown)});
}

TEST_F(ServiceRoutinesViewTest, AnotherEcusListReplacesTheFirstsAndKeepsACommonChoice)
{
    elmsim::Scenario scenario = threeRoutines();
    // The second ECU lacks routine 1, so the two lists differ in length and share the routines 2
    // and 3.
    scenario.ecus[1].tests08 = {{2, {0, 0, 0, 0, 0}}, {3, {0, 0, 0, 0, 0}}};
    startSimulator(scenario);
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    choose(kInducement);

    chooseEcu(0x7E9);
    // The count falling from three to two shows that the new list has arrived; waitLoaded() alone
    // might still see the first one.
    ASSERT_TRUE(processEventsUntil([&] { return box->count() == 2; }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(entries(), (QStringList{kRegeneration, kInducement}));
    EXPECT_EQ(column(0), (QStringList{kRegeneration, kInducement}));
    // The chosen routine moves from index 2 to index 1, so this holds only if the choice is kept
    // by routine and not by position.
    EXPECT_EQ(box->currentText(), kInducement);
    EXPECT_TRUE(description->text().startsWith("This service requests the vehicle to initiate a reinitialize"));
}

TEST_F(ServiceRoutinesViewTest, AnActivationAnsweredAfterAnEcuChangeStaysWithItsEcu)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    simulator().engine().setLatency("0801", 400);
    activateButton->click();
    // The condition is never true, so this just runs events for the given time. It is much shorter
    // than the latency of 400, so the activation is still unanswered when the ECU changes.
    processEventsUntil([] { return false; }, 50);
    chooseEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return !tree->message().isEmpty(); }));
    // The engine ECU's answer arrives while the gearbox is current.
    QThreadPool::globalInstance()->waitForDone(10000);
    // waitForDone() blocks without running the event loop, so results queued for the page are
    // delivered only here.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(box->count(), 0);
    // The late answer must not leave a routine in the repository either, not just on the page.
    EXPECT_TRUE(services().routineRepository()->getTestRoutines(false).empty());
}

TEST_F(ServiceRoutinesViewTest, ActivateAfterTheLinkWentDownIsLoggedAndThePageEmptied)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ErrorLines errors;
    // The connection closes on a thread of its own; the page hears of it only
    // through the event loop, which has not run yet.
    std::thread close([manager = services().connectivityManager()] { disconnectTask(manager); });
    close.join();
    // These two lines confirm the situation under test: the link is already down while the page
    // still offers the button.
    ASSERT_FALSE(services().routineRepository()->isConnected());
    ASSERT_TRUE(activateButton->isEnabled());
    activateButton->click();
    QThreadPool::globalInstance()->waitForDone(10000);
    ASSERT_TRUE(processEventsUntil([&] { return errors.contains("Failed to activate service routine"); }));
    processPendingEvents();
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_FALSE(description->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
}

TEST_F(ServiceRoutinesViewTest, ADisconnectEmptiesThePage)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return box->count() == 0; }));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(description->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());

    // Shown again while not connected: nothing comes back, and it says why.
    showAgain();
    processPendingEvents();
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(activateButton->isEnabled());
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
}

// The selection strip behind the routine box: white in the light scheme, an
// almost transparent black in the dark one, as the scheme was when the page
// was made.
TEST_F(ServiceRoutinesViewTest, TheSelectionStripFollowsTheSchemeAtConstruction)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(dark ? 2 : 1);
        makePage();
        // The strip has no pointer of its own in the fixture; it is reached as the parent of the
        // routine box.
        QFrame* strip = qobject_cast<QFrame*>(box->parentWidget());
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->autoFillBackground());
        // An alpha of 12 out of 255 is roughly 5 percent opacity.
        const QColor expected = dark ? QColor(1, 1, 1, 12) : QColor(Qt::white);
        EXPECT_EQ(strip->palette().color(page->backgroundRole()), expected);
        // A later change of scheme leaves it.
        applyTheme(dark ? 1 : 2);
        EXPECT_EQ(strip->palette().color(page->backgroundRole()), expected);
        delete m_window;
        // Cleared so that the fixture's destructor does not delete the same window twice; the next
        // round makes its own.
        m_window = nullptr;
    }
    // The scheme outlives the page, so the light one is put back for tests that follow.
    applyTheme(1);
}

} // namespace
