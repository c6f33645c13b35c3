// The connection options dialog over the program's real connection options
// (settings in memory), connectivity manager and dialog navigator, with a
// prober that reports a fixed port list.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "fakeapplicationcontroller.h"
#include "languageguard.h"
#include "mainwindow/dialognavigator.h"
#include "mainwindow/dialogs.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "recordingsettings.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/connectionoptions.h"
#include "transport/iserialprober.h"
#include "ui/style/resources.h"
#include "waituntil.h"

namespace torvane {
namespace {

// Stands in for the machine's real serial ports, so the port list is the same on every run. Two of
// the three entries differ only in the part in parentheses, which makes a wrong pick between them
// visible.
class FixedProber : public ISerialProber {
public:
    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override
    {
        // Each entry is the device path, the text shown in the list and a description. The path
        // and the description are what Connect stores: index 2 gives "/dev/ttyACM1" and "second".
        return {std::make_shared<SerialPortDataModel>("/dev/ttyUSB0", "FT232R USB UART (ttyUSB0)", "FTDI"),
                std::make_shared<SerialPortDataModel>("/dev/ttyACM0", "Twin (ttyACM0)", "first"),
                std::make_shared<SerialPortDataModel>("/dev/ttyACM1", "Twin (ttyACM1)", "second")};
    }
};

// Keeps the events of the connection options in order of arrival. A test clears the list just
// before the step it examines, because opening a dialog or calling a setter may already have
// raised some.
class EventCounter : public vantrel::IEventListener<ConnectionOptionsEvent> {
public:
    void onEvent(const ConnectionOptionsEvent& event) override { events.push_back(event); }
    int count(ConnectionOptionsEvent kind) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), kind));
    }
    std::vector<ConnectionOptionsEvent> events;
};

// A dialog closed with deleteLater() stays alive until its DeferredDelete event is delivered.
// Asking for that event type by name delivers it here, at a moment the test chooses, and leaves
// other posted events queued.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Wires real options, manager and navigator to a fake controller and an in-memory store. A test
// usually sets the options, calls open(), works the widgets by object name and then checks both
// the options and the dialogs left under mainWindow. Members are built in declaration order, so
// each one may use only those declared above it.
class ConnectionOptionsViewTest : public ::testing::Test {
protected:
    ConnectionOptionsViewTest()
        : store(std::make_shared<test::RecordingSettings>())
        , facade(obd::ObdTorvaneBuilder::create(store))
        , options(std::make_shared<ConnectionOptions>(store))
        , manager(std::make_shared<ConnectivityManager>(options, facade->connectionManager()))
        , controller(std::make_shared<test::FakeApplicationController>())
        , navigator(controller, &mainWindow)
    {
        // The prober is set through a static call and is not tied to one dialog, so it has to be
        // in place before the first dialog lists its ports. The destructor takes it out again.
        ConnectionOptionsViewModel::setSerialProberForTesting(std::make_shared<FixedProber>());
        controller->setObd(facade);
        controller->setObdSettings(facade->settings());
        controller->setConnectionOptions(options);
        controller->setConnectivityManager(manager);
        options->addListener(&events);
    }

    // The order matters: first the windows go, then the deletions still pending, then up to ten
    // seconds are allowed for pool tasks to end, and only then are the events they queued
    // delivered. After that the members can be destroyed.
    ~ConnectionOptionsViewTest() override
    {
        // The options hold the address of a member that is destroyed before they are, so the
        // listener is taken off first. Events raised during the clean-up are therefore not
        // recorded.
        options->removeListener(&events);
        for (QWidget* child : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        runDeferredDeletes();
        QThreadPool::globalInstance()->waitForDone(10000);
        test::settle();
        ConnectionOptionsViewModel::setSerialProberForTesting(nullptr);
        // The dialog context and parent live outside the fixture, so they are cleared here and
        // cannot carry over into the next test.
        setDialogContext(nullptr);
        setDialogParent(nullptr);
    }

public:
    // Opens the dialog as its openers do.
    ConnectionOptionsView* open()
    {
        // The navigator returns the dialog unshown. Its parent is mainWindow, which is how
        // openDialog() and the clean-up find it. The pointer to an earlier dialog is replaced, not
        // deleted.
        dialog = navigator.newConnectionOptions(&mainWindow);
        // Once finished by Connect or Cancel, the dialog is only hidden at first. A test can still
        // read it until runDeferredDeletes(), after which the QPointer is null.
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        test::settle();
        return dialog;
    }

    // Finds a child by object name, at any depth. EXPECT is used since gtest's ASSERT macros need
    // a function returning void; the failure message carries the name that was not found.
    template <typename T>
    T* widget(const char* name) const
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QComboBox* box(const char* name) const { return widget<QComboBox>(name); }
    QLineEdit* edit(const char* name) const { return widget<QLineEdit>(name); }
    QCheckBox* check(const char* name) const { return widget<QCheckBox>(name); }
    QPushButton* button(const char* name) const { return widget<QPushButton>(name); }

    // Lists the pages in the fixed order of the loop, not in layout order. isVisible() also needs
    // every ancestor up to the dialog to be shown, so the result is empty for a dialog not yet
    // shown.
    QStringList visiblePages() const
    {
        QStringList pages;
        for (const char* name : {"bluetoothPage", "serialPage", "tcpPage"}) {
            if (dialog->findChild<QWidget*>(QString::fromLatin1(name))->isVisible())
                pages << QString::fromLatin1(name);
        }
        return pages;
    }

    // Gives each entry as text=data, such as "OBDII=11:11:11:11:11:11". Data with no conversion to
    // a string leaves nothing after the equals sign, as with the serial ports.
    QStringList entries(const char* name) const
    {
        QStringList texts;
        QComboBox* combo = box(name);
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
        return texts;
    }

    // Selects by the enum value stored with the entry, so the row order does not matter. A value
    // not in the box gives index -1, which clears the selection; choosing the method already
    // current raises no change.
    void selectMethod(int method)
    {
        QComboBox* methods = box("methodBox");
        methods->setCurrentIndex(methods->findData(QVariant::fromValue(static_cast<obd::ConnectionMethod>(method))));
    }

    // Returns the last visible dialog of this type directly under mainWindow, or null. The
    // visibility check skips dialogs that are closed but still waiting for their deletion.
    template <typename T>
    T* openDialog() const
    {
        T* found = nullptr;
        for (T* candidate : mainWindow.findChildren<T*>(Qt::FindDirectChildrenOnly)) {
            if (candidate->isVisible())
                found = candidate;
        }
        return found;
    }

protected:
    // Keeps the settings in memory and records each write, which lets a test prove that nothing
    // was saved.
    std::shared_ptr<test::RecordingSettings> store;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<ConnectivityManager> manager;
    std::shared_ptr<test::FakeApplicationController> controller;
    // The tests never show this window. Dialogs are windows of their own, so they can be visible
    // all the same.
    QWidget mainWindow;
    // Built from the controller and mainWindow, so it must stay declared after both; it is then
    // also destroyed before them.
    DialogNavigator navigator;
    EventCounter events;
    // Becomes null by itself when the dialog is deleted, whether directly, by deleteLater() or
    // along with its parent.
    QPointer<ConnectionOptionsView> dialog;
};

TEST_F(ConnectionOptionsViewTest, FirstLookBeforeAndAfterShowing)
{
    // Does not use open(), because the state before show() is under test: the lists are still
    // empty and Connect is disabled.
    dialog = navigator.newConnectionOptions(&mainWindow);
    EXPECT_FALSE(button("connectButton")->isEnabled());
    EXPECT_TRUE(button("connectButton")->isDefault());
    // isHidden() tells whether the button itself was hidden. isVisible() would be false for every
    // child of a dialog not yet shown and would prove nothing.
    EXPECT_TRUE(button("searchButton")->isHidden());
    EXPECT_EQ(box("protocolBox")->count(), 0);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Open connection");

    // Changed between creation and show(), so the WiFi page below proves that the options are read
    // when the dialog is shown, not when it is built.
    options->setBus(2);
    dialog->show();
    test::settle();
    EXPECT_EQ(box("protocolBox")->count(), 10);
    EXPECT_EQ(box("methodBox")->currentText(), "WiFi");
    EXPECT_EQ(visiblePages(), QStringList{"tcpPage"});
    EXPECT_TRUE(button("connectButton")->isEnabled());
    EXPECT_EQ(entries("serialPortBox"),
              (QStringList{"FT232R USB UART (ttyUSB0)=", "Twin (ttyACM0)=", "Twin (ttyACM1)="}));
    EXPECT_EQ(box("baudRateBox")->count(), 5);
    EXPECT_EQ(box("initialBaudRateBox")->itemText(0), "Not used");
    EXPECT_EQ(box("initialBaudRateBox")->count(), 5);
    EXPECT_EQ(edit("tcpPortEdit")->text(), "35000");
    // Covers the setBus() call above as well: neither changing the option nor filling the dialog
    // writes to the store.
    EXPECT_TRUE(store->writes().empty());
}

TEST_F(ConnectionOptionsViewTest, EachMethodShowsExactlyOnePageAndSearchOnlyWithBluetooth)
{
    open();
    struct Case {
        int method;
        QStringList pages;
        bool search;
    };
    // Bluetooth comes twice, so that its page and the search button are also seen to return after
    // a method that has no page at all.
    const Case cases[] = {{0, {"bluetoothPage"}, true},
                          {1, {"serialPage"}, false},
                          {2, {"tcpPage"}, false},
                          {7, {}, false},
                          {0, {"bluetoothPage"}, true}};
    // Adds a method the dialog has no page for. Selecting it must hide all three pages, yet still
    // reach the options and leave Connect enabled.
    box("methodBox")->addItem("other", QVariant::fromValue(static_cast<obd::ConnectionMethod>(7)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        selectMethod(c.method);
        EXPECT_EQ(visiblePages(), c.pages);
        EXPECT_EQ(button("searchButton")->isVisible(), c.search);
        EXPECT_TRUE(button("connectButton")->isEnabled());
        // The method is written to the options as soon as it is selected, before Connect. The
        // protocol below behaves the same, which is why Cancel has something to undo.
        EXPECT_EQ(options->bus(), c.method);
    }
    box("protocolBox")->setCurrentIndex(6);
    EXPECT_EQ(options->protocol(), 6);
}

TEST_F(ConnectionOptionsViewTest, ConnectStoresTheSettingsOfTheChosenMethod)
{
    struct Case {
        const char* name;
        int method;
        // Takes the fixture as an argument and uses only its public helpers. Inside a TEST_F body,
        // which belongs to a derived class, protected members cannot be reached through a
        // reference to the base fixture.
        std::function<void(ConnectionOptionsViewTest&)> fill;
        std::function<void(const ConnectionOptions&)> expect;
    };
    const std::vector<Case> cases = {
        {"manual Bluetooth, trimmed, no name", 0,
         [](ConnectionOptionsViewTest& t) {
             t.check("bluetoothManualBox")->click();
             EXPECT_TRUE(t.edit("bluetoothAddressEdit")->isVisible());
             // Spaces and the tab around the address must go. A typed address brings no name, so
             // the name is stored empty and the port is 1.
             t.edit("bluetoothAddressEdit")->setText("  00:11:22:AA:BB:CC \t");
         },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.bluetoothDevice()->address(), "00:11:22:AA:BB:CC");
             EXPECT_EQ(o.bluetoothDevice()->name(), "");
             EXPECT_EQ(o.bluetoothDevice()->port(), 1);
         }},
        {"serial list, automatic", 1, [](ConnectionOptionsViewTest& t) { t.box("serialPortBox")->setCurrentIndex(2); },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.serialDevice()->device(), "/dev/ttyACM1");
             EXPECT_EQ(o.serialDevice()->description(), "second");
             EXPECT_TRUE(o.serialDevice()->autoBaudrate());
             // With the automatic rate chosen, the device still carries a number, 9600, beside the
             // flag. Code that reads the rate has to look at autoBaudrate() first.
             EXPECT_EQ(o.serialDevice()->baudrate(), 9600);
             EXPECT_EQ(o.serialDevice()->initialBaudrate(), 0);
         }},
        {"serial list, fixed rates", 1,
         [](ConnectionOptionsViewTest& t) {
             // The port selection is left alone here, so the first listed port, /dev/ttyUSB0, is
             // the one expected below.
             t.check("autoBaudRateBox")->setChecked(false);
             EXPECT_TRUE(t.box("baudRateBox")->isEnabled());
             t.box("baudRateBox")->setCurrentText("38400");
             t.box("initialBaudRateBox")->setCurrentText("9600");
         },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.serialDevice()->device(), "/dev/ttyUSB0");
             EXPECT_FALSE(o.serialDevice()->autoBaudrate());
             EXPECT_EQ(o.serialDevice()->baudrate(), 38400);
             EXPECT_EQ(o.serialDevice()->initialBaudrate(), 9600);
         }},
        {"manual serial, rate not a number, initial not used", 1,
         [](ConnectionOptionsViewTest& t) {
             t.check("serialManualBox")->click();
             EXPECT_TRUE(t.edit("serialPortEdit")->isVisible());
             // Automatic rate is offered only for listed ports. With a typed port the box is
             // disabled and the stored device has the flag off.
             EXPECT_FALSE(t.check("autoBaudRateBox")->isEnabled());
             t.edit("serialPortEdit")->setText(" /dev/pts/3 ");
             // Text that is not a number is accepted and stored as rate 0. Only an empty rate is
             // refused, as EmptyFieldsAreRefusedWithAMessageAndKept shows.
             t.edit("baudRateEdit")->setText("abc");
         },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.serialDevice()->device(), "/dev/pts/3");
             EXPECT_EQ(o.serialDevice()->description(), "");
             EXPECT_FALSE(o.serialDevice()->autoBaudrate());
             EXPECT_EQ(o.serialDevice()->baudrate(), 0);
             EXPECT_EQ(o.serialDevice()->initialBaudrate(), 0);
         }},
        {"manual serial, numbers", 1,
         [](ConnectionOptionsViewTest& t) {
             t.check("serialManualBox")->click();
             // A bare name is stored exactly as typed; no directory is put in front of it.
             t.edit("serialPortEdit")->setText("ttyUSB0");
             t.edit("baudRateEdit")->setText(" 115200 ");
             t.box("initialBaudRateBox")->setCurrentText("38400");
         },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.serialDevice()->device(), "ttyUSB0");
             EXPECT_EQ(o.serialDevice()->baudrate(), 115200);
             EXPECT_EQ(o.serialDevice()->initialBaudrate(), 38400);
         }},
        // Nothing listens there: the status dialog's attempt fails at once.
        {"TCP, trimmed", 2,
         [](ConnectionOptionsViewTest& t) {
             t.edit("tcpAddressEdit")->setText(" 127.0.0.1 ");
             t.edit("tcpPortEdit")->setText(" 1 ");
         },
         [](const ConnectionOptions& o) {
             EXPECT_EQ(o.tcpDevice()->address(), "127.0.0.1");
             EXPECT_EQ(o.tcpDevice()->port(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a never-saved store.
        options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("", "", 1));
        // The form without a rate means automatic. Without this reset, the 38400 and 9600 stored
        // by the fixed-rate case would be preselected in the next serial case.
        options->setSerialDevice(std::make_shared<SerialDeviceModel>("", ""));
        // Set before opening, so the dialog comes up on the right page and the fill functions need
        // not select a method.
        options->setBus(c.method);
        open();
        c.fill(*this);
        button("connectButton")->click();
        EXPECT_FALSE(dialog->isVisible());
        c.expect(*options);
        // Incomplete settings bring the options dialog back; close what opened.
        for (QWidget* child : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        // The same order as in the destructor: no window, pool task or queued event of this case
        // may reach the next one.
        runDeferredDeletes();
        QThreadPool::globalInstance()->waitForDone(10000);
        test::settle();
    }
}

TEST_F(ConnectionOptionsViewTest, CancelSetsEveryOptionBackAndWritesNothing)
{
    options->setBus(2);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("192.168.0.10", 35000));
    // These are shared pointers, and EXPECT_EQ compares the pointers themselves. Cancel must
    // therefore bring back the very same objects, not equal copies.
    const auto serial = options->serialDevice();
    const auto tcp = options->tcpDevice();
    const auto bluetooth = options->bluetoothDevice();
    const int protocol = options->protocol();
    // Each way out but Connect: the Cancel button, Escape (the window's close
    // control ends in the same place).
    const std::vector<std::function<void()>> leaves = {
        [this] { button("cancelButton")->click(); },
        [this] { dialog->reject(); },
    };
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        SCOPED_TRACE(i);
        open();
        // A look at the Bluetooth page and a device chosen in the search.
        selectMethod(0);
        box("protocolBox")->setCurrentIndex(6);
        // Set on the options directly while the dialog is open, as a search result would be.
        // Cancel has to undo this change too, although it was not typed into the dialog.
        options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("Vgate", "22:22:22:22:22:22", 1));
        box("serialPortBox")->setCurrentIndex(1);
        edit("tcpAddressEdit")->setText("10.0.0.1");
        leaves[i]();
        EXPECT_FALSE(dialog->isVisible());
        // Delivers the deleteLater() that open() tied to finished, so a null pointer below proves
        // that this way out really finished the dialog and did not just hide it.
        runDeferredDeletes();
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(options->bus(), 2);
        EXPECT_EQ(options->protocol(), protocol);
        EXPECT_EQ(options->serialDevice(), serial);
        EXPECT_EQ(options->tcpDevice(), tcp);
        EXPECT_EQ(options->bluetoothDevice(), bluetooth);
        // The record is not cleared between rounds, so this covers the setters at the top and both
        // ways out.
        EXPECT_TRUE(store->writes().empty());
        EXPECT_EQ(openDialog<ConnectionOptionsView>(), nullptr);
        EXPECT_EQ(openDialog<ConnectionStatusView>(), nullptr);
    }
    // Quick connect reaches the adapter that was set before.
    EXPECT_TRUE(manager->isConfigured());
}

// Fields a connection could not be tried with: refused with the message, the
// dialog stays as typed; the Wi-Fi fields need no manual box.
TEST_F(ConnectionOptionsViewTest, EmptyFieldsAreRefusedWithAMessageAndKept)
{
    struct Case {
        int method;
        const char* first;  // the serial port, the Bluetooth address or the Wi-Fi address
        const char* second; // the baud rate or the Wi-Fi port
    };
    // Fields of spaces alone count as empty. A Wi-Fi port must also be a number from 1 to 65535,
    // so 0, -1 and 70000 are refused even with a good address.
    const Case cases[] = {{1, "  ", "38400"},
                          {1, "/dev/pts/0", ""},
                          {1, "", ""},
                          {0, " ", ""},
                          {2, "", "35000"},
                          {2, " ", " "},
                          {2, "192.168.0.10", ""},
                          {2, "192.168.0.10", "0"},
                          {2, "192.168.0.10", "-1"},
                          {2, "192.168.0.10", "70000"}};
    // This table and the next are indexed by method: 0 Bluetooth, 1 serial, 2 Wi-Fi. The null
    // entry means there is no box to tick.
    const char* manualBoxes[] = {"bluetoothManualBox", "serialManualBox", nullptr};
    const std::vector<const char*> edits[] = {
        {"bluetoothAddressEdit"}, {"serialPortEdit", "baudRateEdit"}, {"tcpAddressEdit", "tcpPortEdit"}};
    const auto serial = options->serialDevice();
    const auto bluetooth = options->bluetoothDevice();
    const auto tcp = options->tcpDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + "|" + c.first + "|" + c.second);
        options->setBus(c.method);
        open();
        if (const char* manual = manualBoxes[c.method])
            check(manual)->click();
        const std::vector<const char*>& fields = edits[c.method];
        const QStringList typed = {c.first, c.second};
        // Runs over the fields of the method, not over the typed texts, so the second text is
        // ignored for Bluetooth, which has a single field.
        for (size_t i = 0; i < fields.size(); ++i)
            edit(fields[i])->setText(typed.at(static_cast<int>(i)));
        // Cleared only after setBus() and open(), so that whatever is recorded afterwards comes
        // from the click on Connect.
        events.events.clear();
        button("connectButton")->click();
        test::settle();
        // The message is a child of the options dialog and does not block: click() has returned
        // while the box is still open, so it can be examined here.
        auto* box = dialog->findChild<QMessageBox*>("invalidSettingsBox");
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), torvane::tr(TXT_Invalid_connection_settings));
        EXPECT_EQ(box->informativeText(), torvane::tr(TXT_Invalid_connection_settings_msg));
        // Nothing saved, nothing else opened; the fields stay as typed.
        EXPECT_TRUE(events.events.empty());
        EXPECT_EQ(options->serialDevice(), serial);
        EXPECT_EQ(options->bluetoothDevice(), bluetooth);
        EXPECT_EQ(options->tcpDevice(), tcp);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(openDialog<ConnectionStatusView>(), nullptr);
        EXPECT_EQ(openDialog<ConnectionOptionsView>(), dialog.data());
        if (const char* manual = manualBoxes[c.method])
            EXPECT_TRUE(check(manual)->isChecked());
        // Compared with the untrimmed input: a refused field of two spaces must still hold two
        // spaces.
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(edit(fields[i])->text(), typed.at(static_cast<int>(i)));
        box->accept();
        delete dialog;
        runDeferredDeletes();
    }
}

TEST_F(ConnectionOptionsViewTest, PreselectsTheStoredSerialPort)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A stored port is matched by its device path or by the text shown in the list. One that
    // matches neither, like /dev/ttyS9, leaves the first entry selected.
    const Case cases[] = {
        {"/dev/ttyACM1", "Twin (ttyACM1)"},
        {"Twin (ttyACM0)", "Twin (ttyACM0)"},
        {"/dev/ttyS9", "FT232R USB UART (ttyUSB0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Giving a rate makes it a fixed one, so the automatic box must come up unticked with
        // 19200 selected. The initial rate 0 is shown as "Not used".
        options->setSerialDevice(std::make_shared<SerialDeviceModel>(c.stored, 19200, 0, ""));
        options->setBus(1);
        open();
        EXPECT_EQ(box("serialPortBox")->currentText(), c.shown);
        EXPECT_EQ(box("baudRateBox")->currentText(), "19200");
        EXPECT_EQ(box("initialBaudRateBox")->currentText(), "Not used");
        EXPECT_FALSE(check("autoBaudRateBox")->isChecked());
        EXPECT_TRUE(box("baudRateBox")->isEnabled());
        delete dialog;
    }
}

TEST_F(ConnectionOptionsViewTest, AStoredBluetoothDeviceThatIsNotRememberedIsShownAndKept)
{
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "11:11:11:11:11:11", 1));
    // Sets the current device without adding it to the remembered ones. The list must show it
    // after the remembered entry and select it, or Connect would replace it with another device.
    options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("Vgate", "22:22:22:22:22:22", 1));
    options->setBus(0);
    open();
    EXPECT_EQ(entries("bluetoothDeviceBox"), (QStringList{"OBDII=11:11:11:11:11:11", "Vgate=22:22:22:22:22:22"}));
    EXPECT_EQ(box("bluetoothDeviceBox")->currentText(), "Vgate");
    EXPECT_EQ(widget<QLabel>("bluetoothAddressLabel")->text(), "22:22:22:22:22:22");
    button("connectButton")->click();
    EXPECT_EQ(options->bluetoothDevice()->name(), "Vgate");
    EXPECT_EQ(options->bluetoothDevice()->address(), "22:22:22:22:22:22");

    // Choosing another entry shows its address.
    open();
    box("bluetoothDeviceBox")->setCurrentIndex(0);
    EXPECT_EQ(widget<QLabel>("bluetoothAddressLabel")->text(), "11:11:11:11:11:11");
}

TEST_F(ConnectionOptionsViewTest, AChosenDeviceUpdatesItsEntryByAddressOrByNameOrIsAppended)
{
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "11:11:11:11:11:11", 1));
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("Vgate", "22:22:22:22:22:22", 1));
    open();
    struct Case {
        const char* name;
        const char* address;
        QStringList entries;
    };
    // The cases build on one another. The first has a known address, so its entry is renamed; the
    // second has a new address but a known name, so its address changes; the third matches neither
    // and is appended.
    const Case cases[] = {
        {"OBD Link", "11:11:11:11:11:11", {"OBD Link=11:11:11:11:11:11", "Vgate=22:22:22:22:22:22"}},
        {"Vgate", "33:33:33:33:33:33", {"OBD Link=11:11:11:11:11:11", "Vgate=33:33:33:33:33:33"}},
        {"Kiwi",
         "44:44:44:44:44:44",
         {"OBD Link=11:11:11:11:11:11", "Vgate=33:33:33:33:33:33", "Kiwi=44:44:44:44:44:44"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the options while the dialog is open; the list, the selection and the address
        // label must all follow without reopening it.
        options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>(c.name, c.address, 1));
        EXPECT_EQ(entries("bluetoothDeviceBox"), c.entries);
        EXPECT_EQ(box("bluetoothDeviceBox")->currentText(), c.name);
        EXPECT_EQ(widget<QLabel>("bluetoothAddressLabel")->text(), c.address);
    }
}

TEST_F(ConnectionOptionsViewTest, ShownAgainAfterMinimisingFillsAndConnectsNothingTwice)
{
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "11:11:11:11:11:11", 1));
    open();
    dialog->showMinimized();
    test::settle();
    // Hiding and showing makes the dialog go through its show handling again. Lists filled a
    // second time would double, for example to 20 protocols instead of 10.
    dialog->hide();
    dialog->showNormal();
    test::settle();
    EXPECT_EQ(box("protocolBox")->count(), 10);
    EXPECT_EQ(box("methodBox")->count(), 3);
    EXPECT_EQ(box("bluetoothDeviceBox")->count(), 1);
    EXPECT_EQ(box("serialPortBox")->count(), 3);
    EXPECT_EQ(box("initialBaudRateBox")->count(), 5);
    events.events.clear();
    selectMethod(2);
    // One selection must raise exactly one Bus event, even though the dialog has been shown more
    // than once.
    EXPECT_EQ(events.count(ConnectionOptionsEvent::Bus), 1);
}

TEST_F(ConnectionOptionsViewTest, ConnectOpensTheStatusDialogOnlyWhenComplete)
{
    // Nothing picked from the lists (no remembered Bluetooth device, no serial
    // port listed): nothing to connect to. The dialog says so and stays,
    // instead of closing and coming back without a word.
    struct Case {
        int method;
        const char* list; // emptied after opening
    };
    // The Bluetooth list is empty already, since no device is remembered, so there is nothing to
    // clear. The serial list holds the prober's three ports and has to be emptied by hand.
    for (const Case& c : {Case{0, nullptr}, Case{1, "serialPortBox"}}) {
        SCOPED_TRACE(c.method);
        options->setBus(c.method);
        open();
        if (c.list)
            box(c.list)->clear();
        events.events.clear();
        button("connectButton")->click();
        test::settle();
        ASSERT_FALSE(dialog.isNull());
        auto* message = dialog->findChild<QMessageBox*>("invalidSettingsBox");
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(events.events.empty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(openDialog<ConnectionStatusView>(), nullptr);
        EXPECT_EQ(openDialog<ConnectionOptionsView>(), dialog.data());
        message->accept();
        delete dialog;
        runDeferredDeletes();
    }

    options->setBus(2);
    open();
    selectMethod(2);
    edit("tcpAddressEdit")->setText("127.0.0.1");
    // Nothing listens there: the status dialog's attempt fails at once.
    edit("tcpPortEdit")->setText("1");
    button("connectButton")->click();
    // Delivers only the pending deletions. Other queued events stay waiting, so the dialogs are
    // examined as Connect left them.
    runDeferredDeletes();
    EXPECT_TRUE(dialog.isNull());
    ConnectionStatusView* status = openDialog<ConnectionStatusView>();
    ASSERT_TRUE(status);
    EXPECT_EQ(openDialog<ConnectionOptionsView>(), nullptr);
    delete status;
}

// As the method changes the dialog keeps one size, the largest its pages
// need, in English and in Polish (whose texts run longest), under the
// program's style sheet: it draws a picture of one size for every method,
// its Connect and Cancel buttons are drawn at one place, and the page shown
// has the room it asks for.
TEST_F(ConnectionOptionsViewTest, KeepsOneSizeAndItsButtonsStayAsTheMethodChanges)
{
    // Restores the empty style sheet in its destructor, which also runs when an ASSERT leaves the
    // test early. The sheet belongs to the whole application and would otherwise affect later
    // tests.
    struct StyleSheet {
        StyleSheet() { qApp->setStyleSheet(programStyleSheet(false)); }
        ~StyleSheet() { qApp->setStyleSheet(QString()); }
    } styleSheet;
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "11:11:11:11:11:11", 1));
    for (const int language : {0, 19}) {
        SCOPED_TRACE(language);
        // Must come before open(), so that the dialog is built and measured with the texts of this
        // language.
        test::LanguageGuard texts(language);
        options->setBus(2);
        open();
        // Gives both button rectangles in dialog coordinates, the same coordinates as in the
        // grabbed picture, so they can be used to cut the buttons out of it.
        const auto buttonsAt = [&] {
            QList<QRect> at;
            for (QPushButton* shown : {button("connectButton"), button("cancelButton")})
                at << QRect(shown->mapTo(dialog, QPoint(0, 0)), shown->size());
            return at;
        };
        const QImage first = dialog->grab().toImage();
        const QList<QRect> buttons = buttonsAt();
        // Starting from method 2, this goes through all three pages and returns to serial and
        // Bluetooth, so a size that changes only on a later visit is noticed as well.
        for (const int method : {1, 0, 2, 1, 0}) {
            SCOPED_TRACE(method);
            selectMethod(method);
            test::settle();
            const QImage shown = dialog->grab().toImage();
            EXPECT_EQ(shown.size(), first.size());
            // Must hold before the pictures are compared: the loop below cuts the same rectangles
            // out of both images, which makes sense only if the buttons are still there.
            ASSERT_EQ(buttonsAt(), buttons);
            for (const QRect& at : buttons)
                EXPECT_TRUE(shown.copy(at) == first.copy(at)) << "Connect or Cancel moved";
            const char* names[] = {"bluetoothPage", "serialPage", "tcpPage"};
            QWidget* page = widget<QWidget>(names[method]);
            ASSERT_TRUE(page->isVisible());
            // The page must get its full preferred height, but in width only its minimum is
            // required.
            EXPECT_GE(page->height(), page->sizeHint().height());
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
        }
        delete dialog;
        runDeferredDeletes();
    }
}

TEST_F(ConnectionOptionsViewTest, ConnectWithoutAMethodLogsAndStaysOpen)
{
    test::LogCapture log;
    open();
    // With no entry left there is no current data to convert to a method. Connect must then log
    // and return, without closing the dialog.
    box("methodBox")->clear();
    button("connectButton")->click();
    EXPECT_TRUE(dialog->isVisible());
    // Compares the whole list, so a second text logged under 3 would fail the test just as a
    // missing one would.
    EXPECT_EQ(log.texts(3), std::vector<std::string>{"Cannot convert data to ConnectionMethod"});
}

} // namespace
} // namespace torvane
