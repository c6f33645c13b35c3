// Shots of the trouble-code page against the simulated petrol car on
// 127.0.0.1: its confirmed, pending and permanent tabs with codes, and the
// two boxes that ask before the codes are cleared.
#include "screenshot.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>

#include "pagefixture.h"
#include "pages/troublecodes/troublecodepage.h"
#include "pages/troublecodes/troublecodeview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

// The five shots below come in two kinds. The three page shots share one pattern: codePage builds
// the page over the ShotCar connection that other shots use too, then showTab picks a tab and
// holds until its codes can be exported. The two box shots need no car, since confirmationBox only
// builds the box from its texts. A car that does not connect is reported as a set-up fault, and
// the page is built all the same.
QWidget* codePage()
{
    if (!ShotCar::get().connect())
        setUpFault("trouble-code shots: the simulator did not connect");
    // Whatever the connection left queued is delivered here, before the page is built on the
    // services.
    PageFixture::processPendingEvents();
    return new TroubleCodePage(ShotCar::get().services.get(), nullptr);
}

// Shows the tab and waits until its list has arrived.
void showTab(QWidget* page, int index)
{
    // The tabs may not exist yet when the page is returned, so they get up to five seconds;
    // without them the function leaves the page as it is.
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return;
    tabs->setCurrentIndex(index);
    auto* view = qobject_cast<TroubleCodeView*>(tabs->widget(index));
    if (!view)
        return;
    // The button is told by its translated text, and its being enabled stands for the list having
    // arrived. With no such button the wait below runs its full 15 seconds.
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == torvane::tr(TXT_Export))
            exportButton = button;
    PageFixture::processEventsUntil([&] { return exportButton && exportButton->isEnabled(); }, 15000);
}

// Both texts are text ids; an informativeText of 0 means none and gives an empty string, as the
// prepare box does.
QWidget* confirmationBox(QMessageBox::Icon icon, int text, int informativeText)
{
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    return createConfirmationBox(nullptr, icon, torvane::tr(text),
                                 informativeText ? torvane::tr(informativeText) : QString());
}

const int troubleCodeShots = registerScreenshots({
    {"troublecodes-confirmed", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 0); }},
    {"troublecodes-pending", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 1); }},
    {"troublecodes-permanent", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 2); }},
    {"troublecodes-clear-prepare", QSize(),
     [] { return confirmationBox(QMessageBox::Information, TXT_Prepare_the_vehicle_for_reset, 0); }},
    {"troublecodes-clear-confirm", QSize(),
     [] { return confirmationBox(QMessageBox::Critical, TXT_Dtc_clear_title, TXT_Dtc_clear_description); }},
});

} // namespace

} // namespace torvane::test
