// The connection status dialog over the real connectivity manager, a
// scripted library and scripted buses: its buttons through an attempt, the
// rows and the bar, closing after a success, Cancel, and closing the dialog
// during an attempt.

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pagefixture.h"
#include "pages/connection/connectionstatusview.h"
#include "qstringprinter.h"
#include "recordingsettings.h"
#include "scriptedconnectivity.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Searches by translated caption and gives nullptr when there is no such button, which the first
// test checks before it uses the two.
QPushButton* button(QWidget* dialog, int textId)
{
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
        if (candidate->text() == torvane::tr(textId))
            return candidate;
    }
    return nullptr;
}

QTreeWidget* tree(QWidget* dialog)
{
    return dialog->findChild<CTreeWidget*>();
}

QStringList rowTexts(QWidget* dialog)
{
    QStringList texts;
    QTreeWidget* rows = tree(dialog);
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        texts << rows->topLevelItem(i)->text(1).trimmed();
    return texts;
}

class ConnectionStatusViewTest : public testing::Test {
protected:
    // The order matters: the dialog goes first, then the pool gets up to ten seconds to finish its
    // work, then the events that work has queued are delivered. The members are destroyed only
    // after this body, so a running attempt still finds the connectivity alive. Deleting is
    // harmless when the dialog has already deleted itself, as the pointer is then null.
    ~ConnectionStatusViewTest() override
    {
        delete dialog;
        QThreadPool::globalInstance()->waitForDone(10000);
        PageFixture::processPendingEvents();
    }
    // Returns without turning the event loop, so a test can look at the dialog before the attempt
    // starts. Deleting on finished stands in for the opener.
    void open()
    {
        dialog = new ConnectionStatusView(&connectivity, nullptr);
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
    }
    // These accessors search the dialog anew on each call and need it alive; a test whose dialog
    // may close itself checks the pointer first.
    QPushButton* close() { return button(dialog, TXT_Close); }
    QPushButton* cancel() { return button(dialog, TXT_Cancel); }
    QProgressBar* bar() { return dialog->findChild<QProgressBar*>(); }

    LogCapture trace;
    ScriptedConnectivity connectivity;
    QPointer<ConnectionStatusView> dialog;
};

} // namespace

TEST_F(ConnectionStatusViewTest, BuiltWithTwoColumnsAndBothButtonsOffUntilTheLoopTurns)
{
    // Without scripted phases, and with the library waiting, the attempt stays pending after the
    // transport has opened, which leaves time to press Cancel.
    connectivity.library().openPhases = {};
    connectivity.library().waitForInvalid = true;
    open();
    ASSERT_NE(close(), nullptr);
    ASSERT_NE(cancel(), nullptr);
    EXPECT_FALSE(close()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(tree(dialog)->topLevelItemCount(), 0);
    EXPECT_EQ(tree(dialog)->headerItem()->text(0), " Time ");
    EXPECT_EQ(tree(dialog)->headerItem()->text(1), " Connection status message ");
    EXPECT_EQ(tree(dialog)->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(connectivity.library().opens(), 0); // nothing started before the loop turned
    const QSize hint = tree(dialog)->sizeHint();
    // The products are cut to whole pixels, not rounded: a tree hint of 256 by 192 would give 588
    // by 345.
    EXPECT_EQ(dialog->sizeHint(), QSize(int(hint.width() * 2.3), int(hint.height() * 1.8)));

    // The second row shows that the bus is open and the attempt is under way, the state in which
    // Cancel is on and Close is off.
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return tree(dialog)->topLevelItemCount() == 2; }));
    EXPECT_FALSE(close()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());
    EXPECT_EQ(rowTexts(dialog),
              (QStringList{torvane::tr(TXT_Initializing_connection), "Connected to 192.168.0.10:35000"}));
    // The time column: HH:MM:SS.
    EXPECT_TRUE(QTime::fromString(tree(dialog)->topLevelItem(0)->text(0).trimmed(), "HH:mm:ss").isValid());

    // Cancel: the row "Disconnected", Close on, Cancel off, the bar where the
    // attempt stopped (full only for a connection), the dialog stays.
    cancel()->click();
    // The click only asks for the end; the buttons change once the loop has delivered the result.
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return close()->isEnabled(); }));
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(rowTexts(dialog).last(), torvane::tr(TXT_Disconnected));
    EXPECT_LT(bar()->value(), 100);
    EXPECT_NE(bar()->format(), torvane::tr(TXT_Failed_to_connect));
    // The condition is never true, so this simply runs the loop for 1.2 seconds, longer than the
    // second after which a successful dialog closes itself.
    PageFixture::processEventsUntil([] { return false; }, 1200);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    close()->click();
    PageFixture::processPendingEvents();
    EXPECT_FALSE(dialog); // finished, then deleted by its opener's deleteLater
}

TEST_F(ConnectionStatusViewTest, FailureEndsWithTheBarFailedAndTheReasonsLast)
{
    // The bus fails to open with a text of its own, which must reach the second row unchanged, in
    // parentheses.
    connectivity.scriptBus = [](ScriptedMessageBus& bus) {
        bus.openResult = BUS_OPEN_HOST_DOWN;
        bus.error = "No route to host (113)";
    };
    open();
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return close()->isEnabled(); }));
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_LT(bar()->value(), 100);
    EXPECT_EQ(bar()->format(), torvane::tr(TXT_Failed_to_connect));
    EXPECT_EQ(rowTexts(dialog),
              (QStringList{torvane::tr(TXT_Initializing_connection), "Failed to connect (No route to host (113))",
                           torvane::tr(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle)}));
}

TEST_F(ConnectionStatusViewTest, SuccessClosesAndDeletesTheDialogASecondLater)
{
    open();
    // The dialog is on its way to closing from here on, so the row and the bar are read at once,
    // before the loop turns again.
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return dialog && close()->isEnabled(); }));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(rowTexts(dialog).last(), torvane::tr(TXT_Connected_to_ECU));
    EXPECT_EQ(bar()->value(), 100);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return !dialog; }, 5000));
    // The clock starts a little after the dialog's own delay, when the enabled button is noticed,
    // so the lower bound is 800 ms and not a full second. The upper bound leaves room for a slow
    // machine.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_LE(clock.elapsed(), 3000);
    // Closing after a success takes away only the window, not the connection.
    EXPECT_TRUE(connectivity.manager()->isConnected());
}

TEST_F(ConnectionStatusViewTest, ClosingTheDialogLeavesTheAttemptRunningToTheVehicle)
{
    // Atomic because it is set on the test's thread and read on the one that opens the connection.
    // The hook spins until then, so on the test's own thread it would never return.
    std::atomic<bool> release{false};
    // The script stops at the initialized adapter; the hook below reports the vehicle itself, but
    // only after the release.
    connectivity.library().openPhases = {obd::CONNECTION_PHASE_ADAPTER_INITIALIZED};
    connectivity.library().duringOpen = [&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        connectivity.library().phase(obd::CONNECTION_PHASE_VEHICLE_CONNECTED);
    };
    open();
    // Waits until the library has been asked to open, so the dialog is closed in the middle of an
    // attempt and not before it.
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return connectivity.library().opens() == 1; }));
    dialog->close(); // the window's close control
    PageFixture::processPendingEvents();
    EXPECT_FALSE(dialog);
    // Released only after the dialog is gone, so the vehicle phase arrives with no window left to
    // receive it, and the manager must still become connected.
    release = true;
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return connectivity.manager()->isConnected(); }));
}
