// The Bluetooth search dialog over a discovery that reports from a thread of
// the global pool, as the real one does, and the real connection options.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fakeapplicationcontroller.h"
#include "logcapture.h"
#include "pages/connection/bluetoothsearchview.h"
#include "recordingsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/connectionoptions.h"
#include "transport/ibluetoothhci.h"
#include "waituntil.h"

namespace torvane {
namespace {

// Reports scripted devices on a pool thread, under its listener lock.
class FakeHci : public IBluetoothHci {
public:
    // Shares the lock that report() holds during its callbacks: a caller that clears the listener
    // waits for a running report to end and gets no callback afterwards.
    void setListener(IBluetoothListener* listener) override
    {
        std::lock_guard lock(m_lock);
        m_listener = listener;
    }
    // Counts refused starts too, and lets reports through again after an earlier stop.
    bool startSearch() override
    {
        ++starts;
        m_stopped = false;
        return accept;
    }
    // Once this returns, no report is in the middle of its callbacks, and later ones are dropped
    // until the next startSearch().
    void stopSearch() override
    {
        ++stops;
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    // Reports the devices (and the end, when asked) from a pool thread.
    // unavailable: the computer could not search (before the end).
    void report(std::vector<std::pair<std::string, std::string>> devices, bool finish, bool unavailable = false)
    {
        QFuture<void> done = QtConcurrent::run([this, devices = std::move(devices), finish, unavailable] {
            // Held across all callbacks. The mutex is not recursive, so a listener that called
            // stopSearch() or setListener() from inside one would deadlock.
            std::lock_guard lock(m_lock);
            // Drops the report as a whole, its end included, so a stopped search does not finish a
            // second time.
            if (!m_listener || m_stopped)
                return;
            for (const auto& [name, address] : devices)
                m_listener->onDeviceFound(name, address);
            if (unavailable)
                m_listener->onSearchUnavailable();
            if (finish)
                m_listener->onSearchFinished();
        });
        // When this returns the callbacks are done, but work they queued for the GUI thread is
        // not, hence the settle() in the callers. A callback that waited for the blocked caller
        // would hang.
        done.waitForFinished();
    }

    // What startSearch() returns; set it before the dialog is shown, as showing it starts the
    // search.
    bool accept = true;
    int starts = 0;
    int stops = 0;

private:
    std::mutex m_lock;
    IBluetoothListener* m_listener = nullptr;
    bool m_stopped = false;
};

class BluetoothSearchViewTest : public ::testing::Test {
protected:
    BluetoothSearchViewTest()
        : options(std::make_shared<ConnectionOptions>(std::make_shared<test::RecordingSettings>()))
        , hci(std::make_shared<FakeHci>())
    {
        // The controller and the tests share one options object, so a device stored through the
        // dialog can be read back from options.
        controller.setConnectionOptions(options);
    }
    ~BluetoothSearchViewTest() override
    {
        delete dialog;
        // Lets pool tasks finish while the controller and the discovery, both members, still
        // exist.
        QThreadPool::globalInstance()->waitForDone(10000);
        test::settle();
        // The override cursor is a stack shared by the whole application. One left behind fails
        // the test that left it, and the loop below pops the rest so the next test starts clean.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void open()
    {
        dialog = new BluetoothSearchView(&controller, hci, nullptr);
        // Closing therefore deletes the dialog, though not before events are processed: until the
        // next settle() the tests may still read it.
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        test::settle();
    }

    // Matches the exact label, which changes with the search: a button found as "Cancel" may be
    // "Close" later. Null if none matches.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QPushButton* searchAgain() const { return button("Search again"); }
    QPushButton* select() const { return button("Select device"); }
    QListWidget* list() const { return dialog->findChild<QListWidget*>(); }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts << list()->item(i)->text();
        return texts;
    }
    // Callbacks have returned after the first step, and the rows are up to date after the second,
    // when queued updates have run.
    void report(std::vector<std::pair<std::string, std::string>> devices, bool finish = false)
    {
        hci->report(std::move(devices), finish);
        test::settle();
    }

    test::FakeApplicationController controller;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<FakeHci> hci;
    QPointer<BluetoothSearchView> dialog;
};

TEST_F(BluetoothSearchViewTest, ListsOneRowPerAddressInFirstReportOrder)
{
    {
        BluetoothSearchView unshown(&controller, hci, nullptr);
        // Lent to the pointer so that searchAgain() works on a dialog that lives on the stack. It
        // is taken back below, since the fixture deletes what the pointer holds.
        dialog = &unshown;
        EXPECT_TRUE(searchAgain()->isDefault());
        EXPECT_TRUE(unshown.isModal());
        dialog = nullptr;
    }
    test::settle();
    // Constructing the dialog must not start a search; showing it does.
    EXPECT_EQ(hci->starts, 0);
    open();
    EXPECT_EQ(hci->starts, 1);
    EXPECT_EQ(dialog->windowTitle(), "Search Bluetooth devices");
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(searchAgain()->isEnabled());
    ASSERT_TRUE(button("Cancel"));
    report({{"OBDII", "00:00:00:00:00:01"}, {"", "00:00:00:00:00:02"}, {"OBDII", "00:00:00:00:00:03"}});
    // The address decides the row. The first gets the name "Renamed" and keeps it when an empty
    // name follows, the second gains "Vgate", and the third stays apart although its name was the
    // same as the first's. No row is added or moved.
    report({{"Renamed", "00:00:00:00:00:01"}, {"", "00:00:00:00:00:01"}, {"Vgate", "00:00:00:00:00:02"}});
    EXPECT_EQ(rows(),
              (QStringList{"[00:00:00:00:00:01] Renamed", "[00:00:00:00:00:02] Vgate", "[00:00:00:00:00:03] OBDII"}));
    // Name and address are also kept as separate data, so neither has to be parsed out of the
    // row's text.
    EXPECT_EQ(list()->item(0)->data(Qt::UserRole).toString(), "Renamed");
    EXPECT_EQ(list()->item(0)->data(Qt::UserRole + 1).toString(), "00:00:00:00:00:01");

    report({}, true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(button("Close"));
    EXPECT_TRUE(searchAgain()->isEnabled());
    EXPECT_FALSE(select()->isEnabled());

    // Allows two selected rows, to show that the button needs exactly one: one enables it, two or
    // none disable it.
    list()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list()->item(1)->setSelected(true);
    EXPECT_TRUE(select()->isEnabled());
    list()->item(2)->setSelected(true);
    EXPECT_FALSE(select()->isEnabled());
    list()->clearSelection();
    EXPECT_FALSE(select()->isEnabled());

    // A new search clears the list.
    list()->item(0)->setSelected(true);
    // A row is selected at this point, so clearing the list has to take the selection, and with it
    // the button, along.
    searchAgain()->click();
    test::settle();
    EXPECT_EQ(hci->starts, 2);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(select()->isEnabled());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The second search has to take back its own cursor; one set twice would still be there after
    // the end.
    report({}, true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BluetoothSearchViewTest, SelectDuringASearchStopsStoresWithPortOneAndCloses)
{
    open();
    report({{"Vgate", "AA:BB:CC:DD:EE:FF"}});
    list()->item(0)->setSelected(true);
    ASSERT_TRUE(select()->isEnabled());
    select()->click();
    EXPECT_EQ(hci->stops, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Still readable because its deletion waits for the event loop, which has not run since the
    // click.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(options->bluetoothDevice()->name(), "Vgate");
    EXPECT_EQ(options->bluetoothDevice()->address(), "AA:BB:CC:DD:EE:FF");
    // Discovery reports a name and an address but no port; the dialog supplies 1.
    EXPECT_EQ(options->bluetoothDevice()->port(), 1);
    // Reports after the stop are silenced.
    report({{"Late", "11:11:11:11:11:11"}}, true);
}

TEST_F(BluetoothSearchViewTest, CloseDuringASearchOnlyStopsThenCloses)
{
    open();
    // The pointer is kept because the label changes after the first click and a search for
    // "Cancel" would then find nothing.
    QPushButton* close = button("Cancel");
    ASSERT_TRUE(close);
    close->click();
    test::settle();
    EXPECT_EQ(hci->stops, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    close->click();
    EXPECT_FALSE(dialog->isVisible());
    // The second click found no search running, so nothing was stopped again.
    EXPECT_EQ(hci->stops, 1);
}

TEST_F(BluetoothSearchViewTest, RefusedStartLogsAndKeepsTheFirstLook)
{
    test::LogCapture log;
    hci->accept = false;
    open();
    EXPECT_EQ(log.texts(3), std::vector<std::string>{"Failed to start search"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(searchAgain()->isEnabled());
    EXPECT_FALSE(select()->isEnabled());
    // A refused search does not relabel the button, so it still carries Qt's own text for a
    // standard button and is looked up by that translation.
    QPushButton* close = button(QApplication::translate("QPlatformTheme", "Cancel"));
    ASSERT_TRUE(close);
    // One click is enough here, as there is no search to stop first.
    close->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(BluetoothSearchViewTest, AComputerThatCannotSearchIsToldWhatToDo)
{
    open();
    auto* message = dialog->findChild<QLabel*>("bluetoothMessage");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isVisible());
    // Bluetooth off: the paired devices come, then the refusal.
    hci->report({{"OBDII", "00:1D:A5:68:98:8B"}}, true, true);
    // The discovery was called directly, because the helper has no parameter for the refusal, so
    // the queued updates have to be run here.
    test::settle();
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(),
              torvane::tr(TXT_bluetooth_not_ready_title) + "\n" + torvane::tr(TXT_Make_sure_bluetooth_is_turned_on));
    // The refusal does not take away devices that were already listed.
    EXPECT_EQ(rows(), QStringList{"[00:1D:A5:68:98:8B] OBDII"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(searchAgain()->isEnabled());
    ASSERT_TRUE(button("Close"));

    // A new search puts the message away until it is refused again.
    searchAgain()->click();
    test::settle();
    EXPECT_FALSE(message->isVisible());
    // An ordinary end without a refusal must not bring the message back.
    report({}, true);
    EXPECT_FALSE(message->isVisible());
}

TEST_F(BluetoothSearchViewTest, EscapeOrTheWindowCloseDuringASearchLeaveNoWaitCursor)
{
    // Escape reaches the dialog as a key press and the window close as a close event, two ways out
    // that both have to stop the search and restore the cursor.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        open();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        // Both passes use the same discovery, so its count goes on from one to the next: 0 to 1,
        // then 1 to 2.
        const int stops = hci->stops;
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &key);
        } else {
            dialog->close();
        }
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        test::settle();
        EXPECT_TRUE(dialog.isNull());
        // The search goes with its dialog: the next one starts afresh and
        // hears the paired devices again.
        EXPECT_EQ(hci->stops, stops + 1);
        // The listener's dialog is deleted by now. The stop makes the discovery drop this report,
        // and the next open() lifts it again.
        report({{"Late", "11:11:11:11:11:11"}}, true);
    }
}

} // namespace
} // namespace torvane
