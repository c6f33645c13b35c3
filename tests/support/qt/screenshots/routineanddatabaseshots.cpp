// Shots of the service routines tab of the diagnostics page, connected to the
// simulated petrol car on 127.0.0.1 with its routine activated and answered,
// and of the trouble-code database tab: the whole table, and filtered on all
// columns.
#include "screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTreeWidget>

#include "pagefixture.h"
#include "pages/diagnostics/diagnosticsview.h"
#include "pages/diagnostics/serviceroutinesview.h"
#include "pages/troublecodes/dtcdatabasetableviewmodel.h"
#include "pages/troublecodes/dtcdatabaseview.h"
#include "pages/troublecodes/troublecodepage.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

// Both are zero-based indexes, so 4 is the fifth tab, but of two different tab widgets: the first
// in DiagnosticsView, the second in TroubleCodePage. Moving a tab in one page changes only its own
// constant.
constexpr int kRoutinesTab = 4;
constexpr int kDatabaseTab = 4;

// Yields null when no tab widget turns up within five seconds, or when the tab at the index is not
// a View. The callers then return without reporting a fault, and the page is pictured as it
// stands.
template <typename View>
View* showTab(QWidget* page, int index)
{
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return nullptr;
    tabs->setCurrentIndex(index);
    return qobject_cast<View*>(tabs->widget(index));
}

QWidget* diagnosticsPage()
{
    // A failed connection makes the run fail at its end, yet the page is still built and pictured.
    if (!ShotCar::get().connect())
        setUpFault("service routine shots: the simulator did not connect");
    PageFixture::processPendingEvents();
    return new DiagnosticsView(ShotCar::get().services.get(), nullptr);
}

// The routine list loaded, then its routine run and answered.
void activateRoutine(QWidget* page)
{
    auto* view = showTab<ServiceRoutinesView>(page, kRoutinesTab);
    if (!view)
        return;
    QPushButton* activate = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == torvane::tr(TXT_Activate))
            activate = button;
    auto* tree = view->findChild<QTreeWidget*>();
    if (!activate || !tree)
        return;
    // click() does nothing on a disabled button, so the wait has to come first.
    PageFixture::processEventsUntil([&] { return activate->isEnabled(); }, 15000);
    activate->click();
    // An enabled button alone does not prove an answer, since it was enabled just before the
    // click; the first row's second column must also have left the "unknown" text. Running out of
    // time is not reported.
    PageFixture::processEventsUntil(
        [&] {
            return activate->isEnabled() && tree->topLevelItemCount() > 0 &&
                   tree->topLevelItem(0)->text(1).trimmed() != torvane::tr(TXT_Unknown);
        },
        15000);
}

QWidget* codePage()
{
    PageFixture::processPendingEvents();
    return new TroubleCodePage(ShotCar::get().services.get(), nullptr);
}

// The database tab with its table loaded, and the filter typed when given.
void showDatabase(QWidget* page, const QString& pattern, int column)
{
    auto* view = showTab<DtcDatabaseView>(page, kDatabaseTab);
    if (!view)
        return;
    auto* model = view->findChild<DtcDatabaseTableViewModel*>();
    PageFixture::processEventsUntil([&] { return model && model->rowCount() > 0; }, 15000);
    if (pattern.isEmpty())
        return;
    // Direct children only: a proxy model deeper inside one of the view's child widgets is not
    // taken for the table's.
    auto* proxy = view->findChild<QSortFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly);
    auto* columnBox = view->findChild<QComboBox*>();
    auto* edit = view->findChild<QLineEdit*>();
    if (!proxy || !columnBox || !edit)
        return;
    // The column is an entry of the box, chosen before the text so that the pattern is applied
    // under it.
    columnBox->setCurrentIndex(column);
    edit->setText(pattern);
    // Fewer rows than the model holds show that the filter has worked; a pattern matching every
    // row would wait the full five seconds.
    PageFixture::processEventsUntil([&] { return proxy->rowCount() < model->rowCount(); }, 5000);
}

// Initialising the constant registers the shots before main runs. The column 0 of the unfiltered
// shot is never used, as its empty pattern returns earlier.
const int routineAndDatabaseShots = registerScreenshots({
    {"diagnostics-routines", QSize(1100, 560), diagnosticsPage, activateRoutine},
    {"troublecodes-database", QSize(1100, 640), codePage, [](QWidget* page) { showDatabase(page, {}, 0); }},
    {"troublecodes-database-filtered", QSize(1100, 640), codePage,
     [](QWidget* page) { showDatabase(page, QStringLiteral("misfire"), 4); }},
});

} // namespace

} // namespace torvane::test
