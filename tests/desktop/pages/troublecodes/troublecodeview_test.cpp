// The trouble code page over the program's own controller, the real
// trouble-code repository and library, and the simulated car on 127.0.0.1:
// the page states per list, the rows, clearing, failed reads, overlapping
// loads, a disconnect during a load and a page destroyed while it loads.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "languageguard.h"
#include "modalanswer.h"
#include "obd/ecus/manufacturer.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/dtcreader.h"
#include "pagefixture.h"
#include "pages/troublecodes/troublecodeview.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/troublecoderepository.h"
#include "ui/util/savefile.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Keeps the ERROR lines logged while it exists.
class ErrorLines : public vantrel::ITraceLogger {
public:
    // Registers the object itself as the trace logger, so it has to outlive whatever logs in the
    // meantime; the destructor takes it out again. A test declares it as a local just before the
    // step whose errors it wants, and lines logged earlier are not in it.
    ErrorLines() { vantrel::setTraceLogger(this); }
    ~ErrorLines() override { vantrel::clearTraceLogger(); }
    void log(const char*, int, int level, const std::string& text) override
    {
        if (level != vantrel::LOG_LEVEL_ERROR)
            return;
        // The lock covers log() being called from a worker thread while the test thread searches
        // the lines.
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(text);
    }
    bool contains(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::find(m_lines.begin(), m_lines.end(), text) != m_lines.end();
    }
    // Matches by beginning, for messages whose tail varies, such as a reason or a path.
    bool containsStart(const std::string& start)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // rfind with position 0 can only match at the start of the line, so this is a prefix test
        // that does not scan the rest of the string.
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Indexed by the list number that the tests also turn into a TroubleCodeType: 0 confirmed, 1
// pending, 2 permanent. The order must stay in step with the titles, helps and expected arrays
// below.
const int kEmptyTexts[] = {TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected,
                           TXT_No_Pending_Diagnostic_Trouble_Codes_detected,
                           TXT_No_Permanent_Diagnostic_Trouble_Codes_detected};

// Fixture for one list page. makePage builds the window and looks up its widgets, show or
// showAgain starts a load, and waitLoaded runs the event loop until the page is idle again. What
// went to the car is checked by taking commandCount as a mark before a step and reading
// commandsSince afterwards.
class TroubleCodeViewTest : public PageFixture {
protected:
    // The order matters: the save dialog hook goes first because it may hold a lambda that
    // captures this fixture, then the window with its page, then the pool's tasks get up to 15 s
    // to end, and last the events they queued are delivered while the base fixture still exists.
    ~TroubleCodeViewTest() override
    {
        setSaveFileDialog({});
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    // The page in a window with its header, laid out, not yet shown.
    void makePage(int type)
    {
        // The callback stores the header and the page in the fixture as they are created, since
        // makePageWindow hands back only the window around them.
        m_window = makePageWindow({900, 500}, [this, type](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new TroubleCodeView(controller(), pageHeader, tvn::TroubleCodeType(type), parent);
        });
        tree = page->findChild<CTreeWidget*>();
        // The buttons are found by their translated text, so the language must already be the one
        // the page was built in; a test that switches language does so before makePage.
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        clearButton = findButton(page, torvane::tr(TXT_Clear_the_DTCs));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    // A widget that is already visible gets no new show event, so the window is hidden first. Each
    // showing makes the page read its list again.
    void showAgain()
    {
        m_window->hide();
        show();
    }
    // "ERC": Export, Refresh, Clear enabled or not.
    std::string buttons() const
    {
        std::string s;
        for (QPushButton* b : {exportButton, refreshButton, clearButton})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
    // Collects one column of the top-level rows from top to bottom, with the cells' padding
    // trimmed off. Duplicates stay in, so comparing the result checks the number and the order of
    // the rows too.
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(c).trimmed();
        return out;
    }
    // An enabled Export button stands for "not busy". It says nothing about success: a failed read
    // enables it as well, so tests look at the message or the rows afterwards. Waiting on it
    // straight after a click works because the page switches its buttons off within the click.
    bool loaded() const { return exportButton->isEnabled(); }
    bool waitLoaded()
    {
        // The 20 s are only an upper limit; the wait ends as soon as the page is idle and gives
        // false if it never is.
        return processEventsUntil([&] { return loaded(); }, 20000);
    }
    // The codes of the list as the repository has them now (cached).
    QStringList repositoryCodes(int type)
    {
        QStringList out;
        for (const auto& code : services().troubleCodeRepository()->getTroubleCodes(tvn::TroubleCodeType(type), false))
            out << QString::fromStdString(code->code);
        return out;
    }
    // A position in the simulator's command log, to be handed to commandsSince after the step
    // under test.
    size_t commandCount() { return simulator().engine().commandLog().size(); }
    std::vector<std::string> commandsSince(size_t start)
    {
        // The log is taken into one local, so that both iterators below belong to the same vector.
        // A start beyond its end is cut back to the size and gives an empty list instead of an
        // invalid range.
        const auto log = simulator().engine().commandLog();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(start, log.size())), log.end());
    }
    // Counts whole commands only: "03" does not match a longer command that begins with 03.
    int count(const std::vector<std::string>& commands, const std::string& command)
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    // The one widget the fixture deletes itself; the pointers below lead into its window and
    // dangle once it is gone. A test that deletes the window early must set this to null, or the
    // destructor would delete it a second time.
    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    TroubleCodeView* page = nullptr;
    CTreeWidget* tree = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* clearButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

// Runs the same test once per list; the parameter is the list number used as index into the text
// and code tables.
class TroubleCodeStateTest : public TroubleCodeViewTest, public testing::WithParamInterface<int> {};

// Takes one page through not connected, loaded and disconnected, in that order. The page is built
// before a simulator is started, so the first state is seen by a page that has never had a car.
TEST_P(TroubleCodeStateTest, TheFourStatesAndTheRows)
{
    const int type = GetParam();
    const QString empty = torvane::tr(kEmptyTexts[type]);
    makePage(type);
    EXPECT_EQ(tree->columnCount(), 4);
    EXPECT_EQ(tree->headerItem()->text(0), " " + torvane::tr(TXT_Code) + " ");
    EXPECT_EQ(tree->headerItem()->text(1), " " + torvane::tr(TXT_System) + " ");
    EXPECT_EQ(tree->headerItem()->text(2), " " + torvane::tr(TXT_Manufacturer) + " ");
    EXPECT_EQ(tree->headerItem()->text(3), " " + torvane::tr(TXT_Description) + " ");
    EXPECT_TRUE(tree->header()->stretchLastSection());
    EXPECT_FALSE(tree->isSortingEnabled());
    // Both tables follow the list number, like kEmptyTexts.
    const int titles[] = {TXT_Confirmed_Diagnostic_Trouble_Codes, TXT_Pending_Diagnostic_Trouble_Codes,
                          TXT_Permanent_Diagnostic_Trouble_Codes};
    const int helps[] = {TXT_Help_confirmed_codes, TXT_Help_pending_codes, TXT_Help_permanent_codes};
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(torvane::tr(titles[type])));
    ASSERT_NE(page->findChild<HelpWidget*>(), nullptr);
    EXPECT_EQ(page->findChild<HelpWidget*>()->toolTip(), torvane::tr(helps[type]));

    // Not connected: "Not connected", never the empty list's all-clear;
    // everything off, the ECU box left as the busy state left it (disabled).
    show();
    EXPECT_EQ(buttons(), "000");
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    // Fails if both texts were ever the same, in which case the check above could not tell "not
    // connected" from "no codes".
    EXPECT_NE(tree->message(), empty);
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());

    // Loaded: the rows in the repository's order, the four columns.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The page was already on show without a car, so it is hidden and shown to start a load with
    // the connection in place.
    showAgain();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(buttons(), "111");
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_EQ(tree->message(), QString());
    const QStringList expected[] = {{"P0133", "P0300"}, {"P0171"}, {"P0133"}};
    // removeDuplicates keeps the first occurrence of each code, so the order is still compared:
    // list 0 must give P0133 and then P0300.
    QStringList distinct = column(0);
    distinct.removeDuplicates();
    EXPECT_EQ(distinct, expected[type]);
    // The full column, duplicates included, against the repository's list: a row added twice or
    // left out shows up here, though not in the comparison above.
    EXPECT_EQ(column(0), repositoryCodes(type));
    EXPECT_EQ(column(1).first(), "Powertrain");
    EXPECT_EQ(column(2).first(), "Generic");
    EXPECT_FALSE(column(3).first().isEmpty());

    // Disconnected: no rows, "Not connected", everything off; shown again
    // the same.
    disconnectAdapter();
    // The page learns of the disconnect through the event loop, so its buttons are waited for
    // before rows and message are looked at.
    ASSERT_TRUE(processEventsUntil([&] { return !refreshButton->isEnabled(); }));
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    showAgain();
    processPendingEvents();
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_EQ(buttons(), "000");
    EXPECT_FALSE(ecuBox->isEnabled());
}

// The tables above have three entries each, so any further value here needs an entry in all of
// them.
INSTANTIATE_TEST_SUITE_P(Types, TroubleCodeStateTest, testing::Values(0, 1, 2));

// The code table describes P0300 for Audi and P0171 for Audi and Buick as
// well: a code the car reports is one row, with its make's text where the
// table has one (the make the VIN names), else the generic text.
TEST_F(TroubleCodeViewTest, ACodeIsOneRowWithTheTextOfTheCarsMake)
{
    // rows is indexed by list number, 0 confirmed and 1 pending, and each entry is the row's code
    // and its manufacturer column, as in "P0300 Audi". make is used to look up the description
    // that the row must show.
    const struct {
        const char* vin;
        obd::Manufacturer::AutoManufacturer make;
        QStringList rows[2];
    } cases[] = {
        {"WVWZZZ1KZBW123456", obd::Manufacturer::Volkswagen, {{"P0133 Generic", "P0300 Generic"}, {"P0171 Generic"}}},
        {"WAUZZZ8K9BA123456", obd::Manufacturer::Audi, {{"P0133 Generic", "P0300 Audi"}, {"P0171 Audi"}}},
        {"1G4HP54K714123456", obd::Manufacturer::Buick, {{"P0133 Generic", "P0300 Generic"}, {"P0171 Buick"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vin);
        elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
        const std::string vin = c.vin;
        // Info type 0x02 of OBD service 09 is the VIN, given here as its plain characters;
        // replacing it turns the same car into another make with the same codes.
        scenario.ecus[0].info[0x02] = {elmsim::Bytes(vin.begin(), vin.end())};
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr);
        // The make comes from the VIN, so the page is built only once the car is identified;
        // otherwise the rows could be made with the make still unknown.
        ASSERT_TRUE(waitForVehicleIdentified());
        for (int type = 0; type < 2; ++type) {
            makePage(type);
            show();
            ASSERT_TRUE(waitLoaded());
            QStringList rows;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = tree->topLevelItem(i);
                rows << row->text(0).trimmed() + " " + row->text(2).trimmed();
                // The description is compared with the reader's own lookup for the make, so that a
                // row labelled with the right manufacturer but carrying another text fails.
                EXPECT_EQ(row->text(3).trimmed().toStdString(),
                          obd::DtcReader::getTroubleCode(row->text(0).trimmed().toStdString(), c.make)->description);
            }
            EXPECT_EQ(rows, c.rows[type]);
            // Each list gets a new window. The pointer is cleared because the fixture's destructor
            // deletes whatever it still holds.
            delete m_window;
            m_window = nullptr;
        }
        disconnectAdapter();
    }
}

// The current profile's VIN names the make before the car's own does.
TEST_F(TroubleCodeViewTest, TheCurrentProfilesMakeComesBeforeTheCars)
{
    // The car's own VIN is read first, so the outcome shows which of two known VINs wins and not
    // merely that the car had none yet.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    services().vehicleManager()->saveVehicle(
        std::make_shared<VehicleDescriptor>("A4", "AU-1", "WAUZZZ8K9BA123456", "2011", ""), false);
    // Selected before the page is built, since the texts are picked when the list is loaded. The
    // pending list is used because its P0171 has a text for Audi, while P0133 would read "Generic"
    // with either make.
    services().vehicleManager()->selectVehicle("AU-1");
    makePage(1);
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(column(0), QStringList{"P0171"});
    EXPECT_EQ(column(2), QStringList{"Audi"});
}

TEST_F(TroubleCodeViewTest, ACarWithoutCodesShowsTheEmptyMessage)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    // Only the confirmed codes of the first ECU go; the other lists of the scenario stay as they
    // are, so the message has to come from this list alone.
    scenario.ecus[0].confirmed.clear();
    startSimulator(scenario);
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected));
    EXPECT_EQ(buttons(), "111");
}

TEST_F(TroubleCodeViewTest, AFailedReadIsNotAnEmptyList)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // Set before the page is shown, so that its very first read of the confirmed codes (03) fails
    // and there are no earlier rows to fall back on.
    injectFault({"03", elmsim::FaultKind::NoData});
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));

    // The car answers again: Refresh reads it.
    clearFaults();
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), repositoryCodes(0).size());
    // Without this, two empty lists would satisfy the size comparison above.
    EXPECT_GT(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), QString());
}

TEST_F(TroubleCodeViewTest, RefreshAndShowingReadTheCarAgain)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(1);
    show();
    ASSERT_TRUE(waitLoaded());
    size_t start = commandCount();
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    // Exactly one 07, the request for pending codes: none would mean that the cached list was
    // shown, two that one load asked twice.
    EXPECT_EQ(count(commandsSince(start), "07"), 1);
    // The mark is moved on, so the request of the Refresh is not counted again for the showing.
    start = commandCount();
    showAgain();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(count(commandsSince(start), "07"), 1);
}

TEST_F(TroubleCodeViewTest, ClearingAsksTwiceWithCancelAsDefault)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The title of the question boxes is compared with this name below.
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    const int rows = tree->topLevelItemCount();

    // Cancel in the first box: no second box, no request.
    size_t start = commandCount();
    {
        // A second answer is held ready although only one box is expected: should another one
        // appear, it would be answered and recorded instead of blocking the test. The answers must
        // be in place before the click, as click() returns only after the questions are over.
        ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Cancel, QMessageBox::Cancel}, 1500);
        clearButton->click();
        ASSERT_EQ(answer.seenAll().size(), 1);
        const auto& first = answer.seen();
        EXPECT_EQ(first.icon, QMessageBox::Information);
        EXPECT_EQ(first.text, torvane::tr(TXT_Prepare_the_vehicle_for_reset));
        EXPECT_EQ(first.informativeText, QString());
        EXPECT_EQ(first.title, QStringLiteral("OBD Torvane"));
        EXPECT_EQ(first.modality, Qt::WindowModal);
        EXPECT_EQ(first.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // The default button is the one the Enter key presses, so a hasty Enter leaves the codes
        // in the car.
        EXPECT_EQ(first.defaultButton, QMessageBox::Cancel);
        // Runs the event loop a little longer than the 1500 given to ModalAnswer, so that a second
        // box opening late would still be counted.
        processEventsUntil([] { return false; }, 1600);
        EXPECT_EQ(answer.seenAll().size(), 1);
    }
    // Cancel, the default, in the second box: nothing is sent.
    {
        ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Cancel});
        clearButton->click();
        ASSERT_EQ(answer.seenAll().size(), 2);
        const auto& second = answer.seenAll()[1];
        EXPECT_EQ(second.icon, QMessageBox::Critical);
        EXPECT_EQ(second.text, torvane::tr(TXT_Dtc_clear_title));
        EXPECT_EQ(second.informativeText, torvane::tr(TXT_Dtc_clear_description));
        EXPECT_EQ(second.defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(second.modality, Qt::WindowModal);
    }
    processPendingEvents();
    // start was taken before the first box, so this covers both cancelled attempts.
    EXPECT_EQ(count(commandsSince(start), "04"), 0);
    EXPECT_EQ(tree->topLevelItemCount(), rows);

    // Ok in both: the car is cleared, the page busy until the reload.
    {
        ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Ok});
        clearButton->click();
        EXPECT_TRUE(answer.answered());
    }
    // Checked right after the click, before the event loop runs on: the old rows are gone and the
    // buttons off from the moment the user agrees, not only when the car has answered.
    EXPECT_EQ(buttons(), "000");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    ASSERT_TRUE(waitLoaded());
    const auto sent = commandsSince(start);
    // One clearing request for the whole sequence, the two cancelled attempts included.
    ASSERT_EQ(count(sent, "04"), 1);
    // The reload came after the clearing.
    const auto cleared = std::find(sent.begin(), sent.end(), "04");
    // The search starts at the 04, so a 03 sent before it would not count as the reload.
    EXPECT_NE(std::find(cleared, sent.end(), "03"), sent.end());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected));
    // The argument true reads the car again instead of the cache: clearing from the confirmed page
    // takes the pending codes with it.
    EXPECT_TRUE(services().troubleCodeRepository()->getPendingCodes(true).empty());
    // Permanent codes stay until the car itself drops them.
    EXPECT_EQ(services().troubleCodeRepository()->getPermanentCodes(true).size(), 1u);
}

// Qt names OK and Cancel in English unless told otherwise: both questions
// name them in the user's language.
TEST_F(TroubleCodeViewTest, TheClearingQuestionsNameTheirButtonsInTheUsersLanguage)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // In force before the page is built, because makePage finds its buttons by their text in the
    // current language.
    LanguageGuard dutch(kDutch);
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    // The second question is cancelled, so both boxes are seen and nothing is cleared.
    ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Cancel});
    clearButton->click();
    ASSERT_EQ(answer.seenAll().size(), 2);
    for (const auto& seen : answer.seenAll()) {
        // The order of the buttons in a message box depends on the platform's style, so the texts
        // are sorted before they are compared.
        QStringList texts = seen.buttonTexts;
        texts.sort();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Akkoord"), QStringLiteral("Annuleren")}));
    }
}

TEST_F(TroubleCodeViewTest, AFailedClearingShowsItsReasonBeforeTheListIsReloaded)
{
    // Two ways for the clearing to fail: a negative answer, whose reason the page must pass on,
    // and no answer at all, which gives the general time-out text.
    struct Case {
        const char* what;
        bool refuse; // else the car leaves 04 unanswered
        QString reason;
    };
    for (const Case& c : {Case{"refused", true, "Conditions not correct"},
                          Case{"unanswered", false, torvane::tr(TXT_Request_timeout_or_failure)}}) {
        SCOPED_TRACE(c.what);
        elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
        // Every ECU refuses with 0x22, conditionsNotCorrect in the diagnostic standards, so no
        // unit clears its codes and the row count can be compared afterwards.
        if (c.refuse) {
            for (auto& ecu : scenario.ecus)
                ecu.negatives["04"] = 0x22;
        }
        startSimulator(scenario);
        if (!c.refuse)
            injectFault(elmsim::FaultRule("04", elmsim::FaultKind::NoData));
        ASSERT_EQ(connectAdapter(), nullptr);
        makePage(0);
        show();
        ASSERT_TRUE(waitLoaded());
        const int rows = tree->topLevelItemCount();
        const size_t start = simulator().engine().commandLog().size();
        // New in each round, so the error line of the refused case cannot satisfy the check of the
        // unanswered one.
        ErrorLines errors;
        // Three answers: two for the questions and one for the warning that reports the failure.
        ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        clearButton->click();
        // The first two boxes are over when click() returns. The third depends on the car's
        // answer, so the event loop has to run until it has been seen.
        ASSERT_TRUE(processEventsUntil([&] { return answer.seenAll().size() == 3; }, 20000));
        const auto& told = answer.seenAll()[2];
        EXPECT_EQ(told.icon, QMessageBox::Warning);
        EXPECT_EQ(told.text, torvane::tr(TXT_Trouble_Code_clear_failed));
        EXPECT_EQ(told.informativeText, c.reason);
        // The list is loaded again after a failed clearing too, so the page does not stay busy or
        // empty.
        ASSERT_TRUE(waitLoaded());
        EXPECT_TRUE(errors.containsStart("Failed to start MIL reset"));
        // (The simulated car clears before its answer is replaced by NO DATA.)
        if (c.refuse) {
            EXPECT_EQ(tree->topLevelItemCount(), rows);
        }
        // A clearing that failed is not sent a second time.
        EXPECT_EQ(count(commandsSince(start), "04"), 1);
        delete m_window;
        m_window = nullptr;
        disconnectAdapter();
    }
}

TEST_F(TroubleCodeViewTest, ClearingAlsoEmptiesTheDiagnosticsCaches)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    auto diagnostics = services().diagnosticsRepository();
    bool ok = false;
    // Fills the first cache. The list must not be empty and ok must be true, or there would be
    // nothing in the cache whose disappearance could be noticed.
    ASSERT_FALSE(diagnostics->getReadinessMonitorsSinceReset(true, &ok).empty());
    ASSERT_TRUE(ok);
    diagnostics->getDiagnosticMonitors(true);
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    {
        ModalAnswer answer(QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Ok});
        clearButton->click();
    }
    ASSERT_TRUE(waitLoaded());
    // What the car held before the clearing is not handed out from the cache.
    const size_t start = simulator().engine().commandLog().size();
    // With false the repository may answer from its cache. A request in the command log therefore
    // shows that the cache was empty.
    diagnostics->getReadinessMonitorsSinceReset(false);
    diagnostics->getDiagnosticMonitors(false);
    const auto sent = commandsSince(start);
    EXPECT_EQ(count(sent, "0101"), 1);
    // Monitor results take a varying number of requests of service 06, so one that begins with 06
    // is enough here, while the status above is a single 0101.
    EXPECT_GE(std::count_if(sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("06", 0) == 0; }), 1);
}

TEST_F(TroubleCodeViewTest, OverlappingLoadsNeverDoubleTheRows)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    // Set after the page is built and before it is shown, so that each read of the list takes long
    // enough for the next one to start on top of it.
    simulator().engine().setLatency("03", 300);
    show();
    // Shown again, refreshed and the ECU changed while "03" is slow.
    processEventsUntil([] { return false; }, 50);
    showAgain();
    // Emitted by hand: the third load, after the first showing and the second one, without an
    // actual change of ECU.
    emit header->ecuChanged();
    ASSERT_TRUE(waitLoaded());
    // Longer than two of the 300 ms answers, so that a load which was overtaken has time to finish
    // and could add its rows if the page still accepted them.
    processEventsUntil([] { return false; }, 700);
    EXPECT_EQ(column(0), repositoryCodes(0));
    // The fixed number catches codes doubled in the repository itself, which the comparison above
    // would accept.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST_F(TroubleCodeViewTest, ADisconnectDuringALoadBringsNothingBack)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    // The connection is dropped about 50 ms after the showing, well inside these 400 ms, so the
    // read is still open at that moment.
    simulator().engine().setLatency("03", 400);
    show();
    processEventsUntil([] { return false; }, 50);
    disconnectAdapter();
    processEventsUntil([] { return false; }, 800);
    // The pool's task has to end and its queued result has to be delivered before the checks;
    // otherwise they could pass simply because the late result had not arrived yet.
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_connected));
    EXPECT_EQ(buttons(), "000");
}

TEST_F(TroubleCodeViewTest, AnEcuChangeWhileHiddenLoadsNothing)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    // Handles whatever building the page has queued before the mark is taken. The window is never
    // shown in this test, so the page stays hidden throughout.
    processPendingEvents();
    const size_t start = commandCount();
    emit header->ecuChanged();
    // Gives a load started by mistake the time to reach the simulator; without the wait the count
    // would be zero in any case.
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(count(commandsSince(start), "03"), 0);
}

TEST_F(TroubleCodeViewTest, DestroyedWhileLoadingWaitsForItsTask)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    simulator().engine().setLatency("03", 300);
    show();
    // Long enough for the load to start and far shorter than the 300 ms answer, so the window is
    // deleted with the task still running.
    processEventsUntil([] { return false; }, 30);
    delete m_window;
    m_window = nullptr;
    // Events still queued for the deleted page would be handled here.
    processEventsUntil([] { return false; }, 100);
    // There is no value to compare: the test is that neither the deletion nor the events after it
    // crash or hang.
    SUCCEED();
}

// Export: the dialog through the save seam, answered with the given names in
// turn (empty: cancelled); the questions asked are kept.
class TroubleCodeExportTest : public TroubleCodeViewTest {
protected:
    void answerWith(QStringList names)
    {
        m_names = std::move(names);
        setSaveFileDialog([this](QWidget*, const SaveFileQuestion& question) {
            // Each question is recorded before it is answered, cancelled ones included. The list
            // is not emptied between exports; a test that counts again clears it first.
            asked.append(question);
            return m_names.isEmpty() ? QString() : m_names.takeFirst();
        });
    }
    // Exports and waits for the file.
    bool exportTo(const QStringList& names, const QString& expected)
    {
        // An old file has to go first: its presence would end the wait before anything was
        // written, and a name without suffix would lead back to the dialog. expected differs from
        // the chosen name when ".txt" is added.
        QFile::remove(expected);
        answerWith(names);
        exportButton->click();
        return processEventsUntil([&] { return QFile::exists(expected); });
    }
    // The three list pages, as the container holds them, in a shown window.
    QTabWidget* showListPages()
    {
        // Assigned inside the callback, which has run by the time makePageWindow returns. page,
        // tree and the button pointers are not set here, so a test must point them at one of the
        // tabs before it calls waitLoaded.
        QTabWidget* tabs = nullptr;
        m_window = makePageWindow({900, 500}, [&](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            tabs = new QTabWidget(parent);
            // Added in the order of the list numbers, so a tab's index is also its type; the tests
            // rely on that when they cast tabs->widget(type).
            for (int type = 0; type < 3; ++type)
                tabs->addTab(new TroubleCodeView(controller(), pageHeader, tvn::TroubleCodeType(type), tabs),
                             QString::number(type));
            return tabs;
        });
        show();
        return tabs;
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<SaveFileQuestion> asked;
    QStringList m_names;
};

TEST_F(TroubleCodeExportTest, TheReportFileTheSuffixAndTheQuestions)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    QTemporaryDir dir;

    ASSERT_TRUE(exportTo({dir.filePath("r")}, dir.filePath("r.txt")));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, torvane::tr(TXT_Export));
    EXPECT_EQ(asked[0].directory, QDir::homePath());
    EXPECT_EQ(asked[0].filter, torvane::tr(TXT_Text_files) + " (*.txt)");
    // The text, then exactly one line end; UTF-8 without byte-order mark.
    const QByteArray saved = contents(dir.filePath("r.txt"));
    EXPECT_TRUE(saved.startsWith(torvane::tr(TXT_Trouble_Codes).toUtf8() + " ("));
    EXPECT_TRUE(saved.endsWith("\n" + torvane::tr(TXT_Diagnostic_information_provided_by).toUtf8() + "\n"));
    // Together with the check above this means one line end, not two.
    EXPECT_FALSE(saved.endsWith("\n\n"));
    EXPECT_TRUE(saved.contains(":: Freeze Frame #0 ::\n * P0300: "));

    // The suffix is added unless the name ends with it in any letter case.
    const struct {
        const char* chosen;
        const char* written;
    } suffixes[] = {{"a", "a.txt"}, {"b.txt", "b.txt"}, {"C.TXT", "C.TXT"}, {"d.Txt", "d.Txt"}, {"r.log", "r.log.txt"}};
    for (const auto& row : suffixes)
        EXPECT_TRUE(exportTo({dir.filePath(row.chosen)}, dir.filePath(row.written))) << row.chosen;

    // Cancelled: nothing is written.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    answerWith({});
    exportButton->click();
    // Time for a file to appear if a cancelled dialog were to write one after all.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);

    // "r" would overwrite the existing r.txt unasked: back to the dialog,
    // which starts at that file and asks about it itself.
    {
        QFile old(dir.filePath("r.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
    }
    // Starts the count afresh, so that entries 0 and 1 are the two questions of this export.
    asked.clear();
    // Not done through exportTo, which would remove the existing file first. "r" becomes r.txt,
    // which exists, so the dialog is asked for again; the second name is r.txt itself and is then
    // accepted.
    answerWith({dir.filePath("r"), dir.filePath("r.txt")});
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return contents(dir.filePath("r.txt")) != "old"; }));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].directory, dir.filePath("r.txt"));
}

TEST_F(TroubleCodeExportTest, AFileThatCannotBeWrittenWarnsAndLeavesNoFile)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage(0);
    show();
    ASSERT_TRUE(waitLoaded());
    QTemporaryDir dir;
    // A read-only folder; as root, whom permissions do not stop, a "folder"
    // that is a plain file.
    QString folder = dir.filePath("readonly");
    if (geteuid() == 0) {
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir(dir.path()).mkdir("readonly"));
        // Read and enter, but not write: the folder can still be listed for the check at the end,
        // while creating a file in it fails.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString path = folder + "/r.txt";
    ErrorLines errors;
    answerWith({path});
    ModalAnswer answer(QMessageBox::Ok);
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.answered(); }, 20000));
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_TRUE(answer.seen().informativeText.contains(path));
    EXPECT_EQ(answer.seen().parent, page);
    EXPECT_TRUE(errors.containsStart("Failed to save the report " + path.toStdString()));
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // noticed.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Write permission is given back before the QTemporaryDir removes its contents at the end of
    // the test.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(TroubleCodeExportTest, AfterThePagesLoadedAnExportAsksOnlyForTheMissingFrame)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The three list pages, each shown once.
    QTabWidget* tabs = showListPages();
    for (int type = 0; type < 3; ++type) {
        tabs->setCurrentIndex(type);
        // waitLoaded looks at exportButton, so the pointer has to follow the tab before the wait,
        // or it would watch another page.
        page = static_cast<TroubleCodeView*>(tabs->widget(type));
        exportButton = findButton(page, torvane::tr(TXT_Export));
        ASSERT_TRUE(waitLoaded()) << type;
    }
    QTemporaryDir dir;

    // The lists come from the cache; the freeze frame is read once.
    size_t start = commandCount();
    ASSERT_TRUE(exportTo({dir.filePath("first.txt")}, dir.filePath("first.txt")));
    auto sent = commandsSince(start);
    for (const char* list : {"03", "07", "0A"})
        EXPECT_EQ(count(sent, list), 0) << list;

    // Everything is cached now but the frame after the last one, which the
    // car does not answer: asked again after the status (0101) has shown
    // that the car still answers.
    start = commandCount();
    ASSERT_TRUE(exportTo({dir.filePath("second.txt")}, dir.filePath("second.txt")));
    sent = commandsSince(start);
    // The first request repeats the last one of the first export: when that
    // was more than a second ago, the link proves itself in step first (the
    // identity or the protocol's description).
    std::erase(sent, std::string("ATI"));
    std::erase(sent, std::string("ATDP"));
    // 020201 asks service 02 for PID 02, the code that stored the frame, in frame 1. Frame 0 is
    // not asked for, as it is in the cache by now.
    EXPECT_EQ(sent, (std::vector<std::string>{"020201", "0101", "020201"}));
    // Compared from the first line end on, because the heading carries the time of the export.
    EXPECT_EQ(contents(dir.filePath("first.txt")).mid(contents(dir.filePath("first.txt")).indexOf('\n')),
              contents(dir.filePath("second.txt")).mid(contents(dir.filePath("second.txt")).indexOf('\n')));
}

// After a good read, a Refresh of each list that fails: every tab says the
// read failed, and so does the saved report, never the codes read before as
// if the car still held them.
TEST_F(TroubleCodeExportTest, AnExportAfterFailedRefreshesSaysWhatTheTabsSay)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    QTabWidget* tabs = showListPages();
    // Makes the fixture's pointers follow the chosen tab; loaded() and the checks on tree speak of
    // whichever tab was chosen last.
    const auto choose = [&](int type) {
        tabs->setCurrentIndex(type);
        page = static_cast<TroubleCodeView*>(tabs->widget(type));
        tree = page->findChild<CTreeWidget*>();
        exportButton = findButton(page, torvane::tr(TXT_Export));
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
    };
    for (int type = 0; type < 3; ++type) {
        choose(type);
        ASSERT_TRUE(waitLoaded()) << type;
        // Every list must have had rows, or its emptiness after the failed read would prove
        // nothing.
        ASSERT_GT(tree->topLevelItemCount(), 0) << type;
    }

    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    for (const char* list : {"03", "07", "0A"})
        injectFault({list, elmsim::FaultKind::NoData});
    for (int type = 0; type < 3; ++type) {
        choose(type);
        refreshButton->click();
        // Choosing a tab shows its page, which starts a read of its own, and click() does nothing
        // on a disabled button. Either read meets the fault, so the wait is for the failure
        // message and not just for an idle page.
        ASSERT_TRUE(processEventsUntil([&] { return loaded() && tree->message() == failure; }, 20000)) << type;
        EXPECT_EQ(tree->topLevelItemCount(), 0) << type;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(exportTo({dir.filePath("r.txt")}, dir.filePath("r.txt")));
    const QString saved = QString::fromUtf8(contents(dir.filePath("r.txt")));
    for (int title : {TXT_Confirmed_Diagnostic_Trouble_Codes, TXT_Pending_Diagnostic_Trouble_Codes,
                      TXT_Permanent_Diagnostic_Trouble_Codes})
        EXPECT_TRUE(saved.contains(":: " + torvane::tr(title) + " ::\n * " + failure + "\n")) << saved.toStdString();
    // P0133 and P0171 stand for the three lists. P0300 is left out because the freeze frame
    // section of the report can still name it.
    for (const char* code : {"P0133", "P0171"})
        EXPECT_FALSE(saved.contains(QStringLiteral(" * ") + code)) << code << "\n" << saved.toStdString();
}

} // namespace
