// The trouble-code database page over the program's own controller and the
// real trouble-code repository, with no car connected: the whole built-in
// table, the filter on one column or all, its delay, sorting, repeated
// showings, and the table model and the filter model on their own (Qt's model
// checks, one reset and one block insertion, one layout change per filter).

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "obd/framework/dtcdatamodel.h"
#include "pagefixture.h"
#include "pages/troublecodes/dtcdatabasefilterproxymodel.h"
#include "pages/troublecodes/dtcdatabasetableviewmodel.h"
#include "pages/troublecodes/dtcdatabaseview.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/troublecoderepository.h"
#include "ui/widgets/ctableview.h"
#include "ui/widgets/pageheaderview.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// One entry of the table as the repository has it.
struct Entry {
    // Held without the blanks that the table model puts around its cell texts.
    QString code, system, manufacturer, description;
};

// Builds the page in a window and keeps pointers to its parts. A test calls makePage first, then
// showLoaded to get rows, and then one of the filter helpers. Expected rows come from the
// repository or the table model, shown rows from the filter model, so the two sides are worked out
// separately.
class DtcDatabaseViewTest : public PageFixture {
protected:
    // The window goes first, then running pool jobs are waited for and their queued events
    // delivered. All this happens before the base fixture is destroyed, since a base destructor
    // runs after this body. Deleting a null window does nothing.
    ~DtcDatabaseViewTest() override
    {
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    void makePage()
    {
        m_window = makePageWindow({1000, 600}, [this](PageHeaderView* pageHeader, QWidget* parent) {
            // The page needs the header that makePageWindow passes in, so it is built inside the
            // callback, and both pointers are kept from there.
            header = pageHeader;
            return page = new DtcDatabaseView(controller(), pageHeader, parent);
        });
        table = page->findChild<CTableView*>();
        // Restricted to direct children, as is the timer below, so that an object of the same type
        // deeper inside a child widget is not picked up by mistake.
        proxy = page->findChild<DtcDatabaseFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly);
        model = page->findChild<DtcDatabaseTableViewModel*>();
        edit = page->findChild<QLineEdit*>();
        columnBox = page->findChild<QComboBox*>();
        filterTimer = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    // The rows are inserted as one block, so the first moment with any rows is also the moment
    // with all of them. A failed assertion here leaves just this helper; the calling test goes on.
    void showLoaded()
    {
        showWindow(m_window);
        ASSERT_TRUE(processEventsUntil([&] { return model->rowCount() > 0; }, 20000));
    }
    // Every entry of the built-in table.
    std::vector<Entry> entries()
    {
        std::vector<Entry> out;
        for (const auto& code : services().troubleCodeRepository()->getAllTroubleCodes()) {
            out.push_back({QString::fromStdString(code->code), QString::fromStdString(code->system),
                           QString::fromStdString(code->manufacturer), QString::fromStdString(code->description)});
        }
        return out;
    }
    // Types the pattern and lets the filter's delay run out.
    void filter(const QString& pattern)
    {
        // A text equal to the one already in the box emits no textChanged, and with the timer idle
        // the wait then ends at once.
        edit->setText(pattern);
        ASSERT_TRUE(processEventsUntil([&] { return !filterTimer->isActive(); }, 5000));
    }
    // Types the pattern and runs out the filter's delay at once.
    void filterNow(const QString& pattern)
    {
        edit->setText(pattern);
        if (filterTimer->isActive()) {
            // Sends the timer the event the event loop would deliver when the interval is over.
            // The single-shot timer stops and emits timeout, which saves 300 ms a step. The id is
            // valid only while the timer is active, hence the check before it.
            QTimerEvent due(filterTimer->timerId());
            QCoreApplication::sendEvent(filterTimer, &due);
        }
        processPendingEvents();
    }
    // Takes a row as shown, after filter and sorting, and returns the text with its padding: "
    // P0300 ", not "P0300".
    QString cell(int row, int column) const { return proxy->index(row, column).data().toString(); }
    // The table's rows whose cell in the column (-1: any) holds the text as
    // written, regardless of case, read from the table model itself.
    std::vector<int> rowsHolding(const QString& text, int column) const
    {
        std::vector<int> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int each = 0; each < model->columnCount(); ++each) {
                if ((column < 0 || column == each) &&
                    model->index(row, each).data().toString().contains(text, Qt::CaseInsensitive)) {
                    rows.push_back(row);
                    // One matching cell is enough. Without the break a row with the text in two
                    // columns would be listed twice and no longer equal what shownRows returns.
                    break;
                }
            }
        }
        return rows;
    }
    // The table's rows the page shows, in the table's order.
    std::vector<int> shownRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < proxy->rowCount(); ++row)
            rows.push_back(proxy->mapToSource(proxy->index(row, 0)).row());
        // The filter model hands out rows in its own sort order, so the table rows could come as
        // 5, 2, 9. Sorted to 2, 5, 9 they can be compared with rowsHolding, which counts upwards.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The one pointer the fixture deletes. The page and the parts found in it go with the window,
    // so their pointers are stale after that until makePage sets them again.
    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    DtcDatabaseView* page = nullptr;
    CTableView* table = nullptr;
    DtcDatabaseFilterProxyModel* proxy = nullptr;
    DtcDatabaseTableViewModel* model = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* columnBox = nullptr;
    QTimer* filterTimer = nullptr;
    QComboBox* ecuBox = nullptr;
};

TEST_F(DtcDatabaseViewTest, TheWholeTableWithoutACarSortedByCode)
{
    makePage();
    // findChild returns null for a missing part; this stops the test before such a pointer is
    // used.
    ASSERT_TRUE(table && proxy && model && edit && columnBox && filterTimer);
    // The view shows the filter model, which reads the table model, so a row number in the view is
    // not a row number in the table.
    EXPECT_EQ(table->model(), proxy);
    EXPECT_EQ(proxy->sourceModel(), model);
    QStringList boxTexts;
    for (int i = 0; i < columnBox->count(); ++i)
        boxTexts << columnBox->itemText(i);
    // The box lists the columns in the table's order and All last, so indexes 0 to 3 are also
    // column numbers and 4 needs a case of its own. The tests below rely on this.
    EXPECT_EQ(boxTexts, (QStringList{torvane::tr(TXT_Code), torvane::tr(TXT_System), torvane::tr(TXT_Manufacturer),
                                     torvane::tr(TXT_Description), torvane::tr(TXT_All)}));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), " " + torvane::tr(TXT_Code) + " ");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), " " + torvane::tr(TXT_Description) + " ");
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());

    ASSERT_FALSE(services().connectivityManager()->isConnected());
    showLoaded();
    EXPECT_FALSE(ecuBox->isVisible());
    const auto all = entries();
    // Without a floor, a repository that returned few or no entries would still match the model in
    // the comparison that follows.
    ASSERT_GT(all.size(), 10000u);
    ASSERT_EQ(model->rowCount(), static_cast<int>(all.size()));
    ASSERT_EQ(proxy->rowCount(), model->rowCount());

    // The first rows: the smallest code, padded with a space on each side.
    QStringList codes;
    for (const Entry& entry : all)
        codes << entry.code;
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(cell(0, 0), " " + codes.first() + " ");
    EXPECT_EQ(cell(proxy->rowCount() - 1, 0), " " + codes.last() + " ");
    // A sample of the first 200 rows. Equal neighbours are allowed, because a code may stand in
    // more than one row.
    for (int row = 1; row < 200; ++row)
        EXPECT_LE(cell(row - 1, 0), cell(row, 0));
    // The table model keeps the repository's order, so its row 0 is the first entry read. Sorting
    // by code happens in the filter model alone.
    const Entry& first = all.front();
    EXPECT_EQ(model->index(0, 0).data().toString(), " " + first.code + " ");
    EXPECT_EQ(model->index(0, 1).data().toString(), " " + first.system + " ");
    EXPECT_EQ(model->index(0, 2).data().toString(), " " + first.manufacturer + " ");
    EXPECT_EQ(model->index(0, 3).data().toString(), " " + first.description + " ");
}

TEST_F(DtcDatabaseViewTest, TheFilterMatchesAPlainTextOnTheChosenColumn)
{
    makePage();
    showLoaded();
    const auto all = entries();
    // Counts on the unpadded entries and without the filter model, so the expected number does not
    // depend on the code under test.
    const auto count = [&](const std::function<bool(const Entry&)>& matches) {
        return static_cast<int>(std::count_if(all.begin(), all.end(), matches));
    };
    struct Case {
        const char* name;
        int column; // box index: 0 Code, 1 System, 2 Manufacturer, 3 Description, 4 All
        QString pattern;
        std::function<bool(const Entry&)> matches;
    };
    // The padding turns a typed blank into an anchor: P0133 is held as " P0133 ", so " P01"
    // matches it at the start, while "01 " does not match because a 3 follows. " P0101 " holds
    // both.
    const Case cases[] = {
        {"lower case on Code", 0, "p01", [](const Entry& e) { return e.code.contains("P01"); }},
        {"leading blank: at the start", 0, " P01", [](const Entry& e) { return e.code.startsWith("P01"); }},
        {"trailing blank: at the end", 0, "01 ", [](const Entry& e) { return e.code.endsWith("01"); }},
        {"System", 1, "body", [](const Entry& e) { return e.system.contains("body", Qt::CaseInsensitive); }},
        {"Manufacturer", 2, "Volkswagen", [](const Entry& e) { return e.manufacturer.contains("Volkswagen"); }},
        {"All reads the descriptions too", 4, "misfire",
         [](const Entry& e) {
             for (const QString& text : {e.code, e.system, e.manufacturer, e.description}) {
                 if (text.contains("misfire", Qt::CaseInsensitive))
                     return true;
             }
             return false;
         }},
        {"no pattern", 0, "", [](const Entry&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        columnBox->setCurrentIndex(c.column);
        filter(c.pattern);
        const int expected = count(c.matches);
        // Guards against a case that nothing matches, where a filter that hid every row would
        // pass.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(proxy->rowCount(), expected);
    }

    // Another column filters again at once, the pattern kept.
    columnBox->setCurrentIndex(4);
    filter("misfire");
    const int onAll = proxy->rowCount();
    // No events are processed between this change and the check, so the column takes effect
    // without the typing delay.
    columnBox->setCurrentIndex(0);
    EXPECT_EQ(proxy->rowCount(), 0) << "no code reads \"misfire\"";
    columnBox->setCurrentIndex(3);
    EXPECT_EQ(proxy->rowCount(),
              count([](const Entry& e) { return e.description.contains("misfire", Qt::CaseInsensitive); }));
    EXPECT_GT(proxy->rowCount(), 0);
    // A row matched by its description is also matched on all columns, so this count cannot be the
    // larger one.
    EXPECT_LE(proxy->rowCount(), onAll);
}

// One filter after another on the same page, each against the rows the
// table holds: a text extended, shortened, changed in case or case-folded
// the same, the column changed with the text kept, characters that mean
// something in a regular expression, no text, and a new table under a filter.
TEST_F(DtcDatabaseViewTest, TheShownRowsFollowEveryTextAndColumn)
{
    makePage();
    showLoaded();
    struct Step {
        const char* name;
        int column; // box index: 0 Code, 1 System, 2 Manufacturer, 3 Description, 4 All
        QString text;
    };
    // The order matters, since each step starts from the rows its predecessor left. Going from "s"
    // to "se" can only narrow them, but "sensor" after "sensor c" must bring rows back, and
    // "sender" after "sensor" must find rows that were hidden. A filter that searched just the
    // shown rows would fail there.
    const Step steps[] = {
        {"one key keeps most rows", 4, "s"},
        {"extended", 4, "se"},
        {"extended by a word", 4, "sensor c"},
        {"shortened", 4, "sensor"},
        {"another word of the same length", 4, "sender"},
        {"another text", 4, "sensor"},
        {"upper case", 4, "SENSOR"},
        {"mixed case, extended", 4, "SeNsOr CiRcUiT"},
        {"the column changed, the text kept", 3, "SeNsOr CiRcUiT"},
        {"extended on that column", 3, "sensor circuit l"},
        {"no code holds it", 0, "sensor circuit l"},
        {"extended where no row shows", 0, "sensor circuit lo"},
        {"back to every column", 4, "sensor circuit lo"},
        {"shortened on every column", 4, "sensor circuit"},
        {"a dot only matches a dot", 4, "."},
        {"a dot between letters", 4, "s.c"},
        {"brackets", 4, "("},
        {"a closing bracket", 4, ")"},
        {"a bracketed word", 4, "(bank"},
        {"a plus", 4, "+"},
        {"a star", 4, "*"},
        {"a question mark after a letter", 4, "s?"},
        {"a backslash and a letter", 4, "\\d"},
        {"a caret and a dollar", 4, "^p0$"},
        {"a blank at the start on Code", 0, " p03"},
        {"Manufacturer", 2, "volks"},
        {"System", 1, "body"},
        {"no text shows every row", 1, ""},
        {"no text on every column", 4, ""},
    };
    // Keeps the largest number of rows a step expected.
    int all = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A changed column filters at once with the previous text, so a step that changes both
        // passes through old text on new column before its own filter is set.
        columnBox->setCurrentIndex(step.column);
        filterNow(step.text);
        EXPECT_EQ(proxy->filterText(), step.text);
        // The box's index for All becomes the -1 by which rowsHolding searches every column.
        const std::vector<int> expected = rowsHolding(step.text, step.column == 4 ? -1 : step.column);
        // Compares the row numbers themselves, so a filter that shows the right number of wrong
        // rows fails.
        EXPECT_EQ(shownRows(), expected);
        // Still sorted by code.
        for (int row = 1; row < proxy->rowCount(); ++row)
            ASSERT_LE(cell(row - 1, 0), cell(row, 0));
        all = std::max(all, static_cast<int>(expected.size()));
    }
    // The steps without text must have expected the whole table; otherwise the list above never
    // checked the unfiltered state.
    EXPECT_EQ(all, model->rowCount());

    // A new table under a filter: the page reads the table again when shown.
    columnBox->setCurrentIndex(4);
    filterNow("misfire");
    // Taken before the table is read again. The built-in table gives the same entries in the same
    // order, so these row numbers still hold afterwards.
    const std::vector<int> misfires = rowsHolding("misfire", -1);
    ASSERT_FALSE(misfires.empty());
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    m_window->hide();
    showWindow(m_window);
    // The row count alone would be met at once by the old rows. Waiting for a reset as well makes
    // sure the new table is in place.
    ASSERT_TRUE(processEventsUntil([&] { return resets.count() > 0 && model->rowCount() > 0; }, 20000));
    EXPECT_EQ(shownRows(), misfires);
    // Extends the text after the new reading, so the narrowing has to start from the new rows.
    filterNow("misfire c");
    EXPECT_EQ(shownRows(), rowsHolding("misfire c", -1));
}

TEST_F(DtcDatabaseViewTest, TypingAppliesTheFilterOnceAfterTheLastKey)
{
    makePage();
    showLoaded();
    const int rows = proxy->rowCount();
    EXPECT_TRUE(filterTimer->isSingleShot());
    EXPECT_EQ(filterTimer->interval(), 300);
    QSignalSpy fired(filterTimer, &QTimer::timeout);
    // Five keys arrive well within one interval of 300 ms, so the delay has to start again with
    // every one of them.
    QTest::keyClicks(edit, "P0300");
    // Every key restarted the delay; nothing filtered yet.
    EXPECT_TRUE(filterTimer->isActive());
    EXPECT_EQ(proxy->rowCount(), rows);
    EXPECT_EQ(proxy->filterText(), QString());
    ASSERT_TRUE(processEventsUntil([&] { return !filterTimer->isActive(); }, 5000));
    processPendingEvents();
    // Five keys, one timeout.
    EXPECT_EQ(fired.count(), 1);
    // Fewer rows show that the filter was applied; more than none keeps the loop below from
    // checking nothing.
    EXPECT_LT(proxy->rowCount(), rows);
    EXPECT_GT(proxy->rowCount(), 0);
    for (int row = 0; row < proxy->rowCount(); ++row)
        EXPECT_EQ(cell(row, 0), " P0300 ");
}

TEST_F(DtcDatabaseViewTest, AHeaderClickSortsByThatColumn)
{
    makePage();
    showLoaded();
    EXPECT_EQ(proxy->sortColumn(), 0);
    EXPECT_EQ(proxy->sortOrder(), Qt::AscendingOrder);
    // The table's column header. Inside this test the name hides the fixture's member, which is
    // the page header.
    QHeaderView* header = table->horizontalHeader();
    // A point in the System column, in viewport coordinates because the click goes to the
    // viewport. It lies a few pixels inside the section, since a press on the border could start a
    // resize.
    const QPoint system(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, system);
    EXPECT_EQ(proxy->sortColumn(), 1);
    QStringList systems;
    for (int row = 0; row < proxy->rowCount(); ++row)
        systems << cell(row, 1);
    // The direction after the first click is left open; the reverse iterators accept a descending
    // order.
    EXPECT_TRUE(std::is_sorted(systems.begin(), systems.end()) || std::is_sorted(systems.rbegin(), systems.rend()));
    // If all cells were equal, every order would count as sorted and the check above would prove
    // nothing.
    EXPECT_NE(systems.first(), systems.last());
}

TEST_F(DtcDatabaseViewTest, QuickShowingsNeverDoubleTheRows)
{
    makePage();
    showLoaded();
    const int rows = model->rowCount();
    // No events are awaited between the showings, so several readings of the table can be under
    // way together. Results that were added to the rows instead of replacing them would multiply
    // the count.
    for (int i = 0; i < 3; ++i) {
        m_window->hide();
        showWindow(m_window);
    }
    QThreadPool::globalInstance()->waitForDone(15000);
    // The condition is never true, so this simply runs the event loop for 100 ms to deliver what
    // the finished jobs have queued.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(model->rowCount(), rows);
    EXPECT_EQ(proxy->rowCount(), rows);
}

// The filter strip: white in the light scheme, an almost transparent black in
// the dark one, as the scheme was when the page was made.
TEST_F(DtcDatabaseViewTest, TheFilterStripFollowsTheSchemeAtConstruction)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // 2 selects the dark scheme and 1 the light one. It has to be set before makePage, because
        // the strip takes its colour at construction.
        applyTheme(dark ? 2 : 1);
        makePage();
        auto* strip = qobject_cast<QFrame*>(edit->parentWidget());
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->autoFillBackground());
        // An alpha of 12 out of 255 covers about 5 percent, so the dark strip barely differs from
        // what lies behind it.
        const QColor expected = dark ? QColor(1, 1, 1, 12) : QColor(Qt::white);
        EXPECT_EQ(strip->palette().color(page->backgroundRole()), expected);
        // Switches to the other scheme while the page lives; the strip must keep the colour it was
        // made with.
        applyTheme(dark ? 1 : 2);
        EXPECT_EQ(strip->palette().color(page->backgroundRole()), expected);
        // makePage overwrites the pointer in the next round, so the window is deleted here, and
        // set to null so that the destructor does not delete it again.
        delete m_window;
        m_window = nullptr;
    }
    // Leaves the light scheme set, whichever round came last.
    applyTheme(1);
}

// The table model and the filter model on their own.
std::shared_ptr<TroubleCodeItemViewModel> item(const char* code, const char* description, const char* system,
                                               const char* manufacturer)
{
    // The arguments are code, description, system, manufacturer, while the table's columns run
    // Code, System, Manufacturer, Description. A column number below therefore does not follow the
    // order of these arguments.
    return std::make_shared<TroubleCodeItemViewModel>(
        TroubleCodeItemViewModel{code, description, system, manufacturer});
}

// The filter model over a small table: one layout change per new filter and
// no row removed or inserted one range at a time, an index kept on a row that
// still shows, case and plain text, rows added under a filter.
TEST(DtcDatabaseFilterProxyModelTest, OneLayoutChangePerFilter)
{
    DtcDatabaseTableViewModel model(nullptr);
    model.setItems({item("P0101", "Mass air flow", "Powertrain", "Generic"),
                    item("B0001", "Driver stage 1", "Body", "Generic"),
                    item("P0102", "Mass air flow (low)", "Powertrain", "Generic"),
                    item("P1234", "Pump", "Powertrain", "Volkswagen")});
    DtcDatabaseFilterProxyModel proxy(nullptr);
    proxy.setSourceModel(&model);
    // In fatal mode the tester ends the program as soon as the filter model breaks a rule of Qt's
    // item models, for instance with signals that do not fit its rows.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.sort(0);
    const auto codes = [&] {
        QStringList out;
        for (int row = 0; row < proxy.rowCount(); ++row)
            out << proxy.index(row, 0).data().toString().trimmed();
        return out;
    };
    ASSERT_EQ(codes(), (QStringList{"B0001", "P0101", "P0102", "P1234"}));
    // Points at the description of P0102, in row 2 of the sorted list. It must follow that row
    // through the filters below.
    QPersistentModelIndex p0102 = proxy.index(2, 3);
    QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);

    proxy.setFilter("AIR", DtcDatabaseFilterProxyModel::kAllColumns);
    EXPECT_EQ(codes(), (QStringList{"P0101", "P0102"}));
    EXPECT_EQ(layouts.count(), 1);
    ASSERT_TRUE(p0102.isValid());
    // B0001 stood before it and is gone, so the row moves from 2 to 1.
    EXPECT_EQ(p0102.row(), 1);
    EXPECT_EQ(p0102.data().toString(), " Mass air flow (low) ");

    // The bracket is plain text here, so the description with "(low)" matches and the one without
    // a bracket drops out.
    proxy.setFilter("air flow (", DtcDatabaseFilterProxyModel::kAllColumns);
    EXPECT_EQ(codes(), QStringList{"P0102"});
    EXPECT_EQ(p0102.row(), 0);
    // Another case of the same text: nothing to change.
    proxy.setFilter("AIR FLOW (", DtcDatabaseFilterProxyModel::kAllColumns);
    // Two filters changed the rows and the third, differing in case alone, did not, so the count
    // stays at 2. The new spelling is still what filterText returns.
    EXPECT_EQ(layouts.count(), 2);
    EXPECT_EQ(proxy.filterText(), "AIR FLOW (");
    proxy.setFilter("air flow (", 0);
    EXPECT_EQ(codes(), QStringList());
    // The row was filtered out, which ends a persistent index for good: it stays invalid even when
    // the row shows again.
    EXPECT_FALSE(p0102.isValid());
    proxy.setFilter("generic", 2);
    EXPECT_EQ(codes(), (QStringList{"B0001", "P0101", "P0102"}));
    // A column that does not exist holds no text, so nothing matches; an empty text matches every
    // row, even with that column.
    proxy.setFilter("generic", 7);
    EXPECT_EQ(codes(), QStringList()) << "no such column";
    proxy.setFilter("", 7);
    EXPECT_EQ(codes().size(), 4);
    // The filters so far went through layout changes alone, so a view was not told of rows coming
    // or going range by range.
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);

    // Rows added under a filter: only those that match show.
    proxy.setFilter("p01", 0);
    // Replaces the table while "p01" is set on Code: U0100 stays hidden, and P0100 comes before
    // P0103 although it was added after it.
    model.setItems({item("P0103", "Mass air flow high", "Powertrain", "Generic"),
                    item("U0100", "Lost communication", "Network", "Generic"),
                    item("P0100", "Mass air flow", "Powertrain", "Generic")});
    EXPECT_EQ(codes(), (QStringList{"P0100", "P0103"}));
    proxy.setFilter("p010", 0);
    EXPECT_EQ(codes(), (QStringList{"P0100", "P0103"}));
    proxy.setFilter("p0103", 0);
    EXPECT_EQ(codes(), QStringList{"P0103"});

    // Letters beyond ASCII, one of them beyond the first plane.
    model.setItems({item("P0104", "Druck \u00C4u\u00DFerer F\u00FChler \U00010400", "Powertrain", "Generic"),
                    item("P0105", "Druck", "Powertrain", "Generic")});
    // Ä and Ü change case within one UTF-16 unit, but U+10400 and its lower case U+10428 take two
    // units each. Folding unit by unit would miss that pair, so the comparison has to work on
    // whole characters.
    proxy.setFilter(QString::fromUtf8("\u00E4u\u00DFerer f\u00DCHLER \U00010428"), 3);
    EXPECT_EQ(codes(), QStringList{"P0104"});
    // Case is folded but spelling is not: "ae" does not stand for Ä, nor "ss" for ß.
    proxy.setFilter(QString::fromUtf8("aeusserer"), 3);
    EXPECT_EQ(codes(), QStringList());
}

TEST(DtcDatabaseTableViewModelTest, OneResetAndOneBlockInsertionNoneWhenEmpty)
{
    DtcDatabaseTableViewModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // The null entry is skipped: four entries give three rows, and P1234 moves up to row 2.
    model.setItems({item("P0101", "Mass air flow", "Powertrain", "Generic"),
                    item("B0001", "Driver stage 1", "Body", "Generic"), nullptr,
                    item("P1234", "Pump", "Powertrain", "Volkswagen")});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(inserted.count(), 1);
    // The signal's arguments are parent, first and last, so rows 0 to 2 were announced in a single
    // block.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.index(0, 0).data().toString(), " P0101 ");
    EXPECT_EQ(model.index(0, 1).data().toString(), " Powertrain ");
    EXPECT_EQ(model.index(2, 2).data().toString(), " Volkswagen ");
    EXPECT_EQ(model.index(1, 3).data().toString(), " Driver stage 1 ");
    // Cells answer for the display role alone; other roles get an invalid value.
    EXPECT_FALSE(model.index(0, 0).data(Qt::EditRole).isValid());
    EXPECT_FALSE(model.index(0, 0).data(Qt::ToolTipRole).isValid());
    // A table: nothing under a row.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    // Columns run from 0 to 3, so section 4 is the first without a title.
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QString());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // An empty table: the reset, and no insertion announced.
    model.setItems({});
    // An insertion of no rows would need a last row of -1, before the first, which is not a range
    // Qt's models may announce. So the reset has to stand alone.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    // Filling the table after it was empty takes the usual path again, one more reset and one more
    // insertion.
    model.setItems({item("U0100", "Lost communication", "Network", "Generic")});
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
