// The connection details dialog and its view model over the real
// connectivity manager, a scripted library and scripted buses: the record of
// each bus kind, the disconnected record, and what it shows after a
// disconnection, a lost link and an edit of the options.

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "pagefixture.h"
#include "pages/connection/connectioninfoview.h"
#include "pages/connection/connectioninfoviewmodel.h"
#include "qstringprinter.h"
#include "recordingsettings.h"
#include "scriptedconnectivity.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// The form's nine row labels and values, in row order.
QStringList column(QWidget* dialog, QFormLayout::ItemRole role)
{
    QStringList texts;
    auto* form = dialog->findChild<QFormLayout*>();
    if (!form)
        return texts;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, role)->widget());
        texts << (label ? label->text() : QStringLiteral("?"));
    }
    return texts;
}

QStringList values(QWidget* dialog)
{
    return column(dialog, QFormLayout::FieldRole);
}

const QStringList kDisconnected = {"Disconnected", "", "", "", "", "", "", "", ""};

class ConnectionInfoViewTest : public testing::Test {
protected:
    ConnectionInfoViewTest()
    {
        connectivity.library().setDevice(
            std::make_shared<ScriptedDevice>("ELM327 v1.5", "OBDII to RS232 Interpreter", "ISO 15765-4 (CAN 11/500)"));
    }
    ~ConnectionInfoViewTest() override
    {
        delete dialog;
        connectivity.manager()->disconnect();
        QThreadPool::globalInstance()->waitForDone(10000);
        PageFixture::processPendingEvents();
    }
    void open()
    {
        dialog = new ConnectionInfoView(&connectivity, nullptr);
        dialog->show();
        PageFixture::processPendingEvents();
    }
    void connect()
    {
        ASSERT_EQ(connectTask(connectivity.manager()), nullptr);
        PageFixture::processPendingEvents();
    }

    LogCapture trace;
    ScriptedConnectivity connectivity;
    QPointer<ConnectionInfoView> dialog;
};

} // namespace

TEST_F(ConnectionInfoViewTest, NineLabelledRowsShowDisconnectedWhenNothingIsConnected)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), torvane::tr(TXT_Connection_details));
    EXPECT_EQ(column(dialog, QFormLayout::LabelRole),
              (QStringList{"Connection state:", "Connection method:", "Baud rate:", "Target:", "Port:", "Interface:",
                           "Scantool:", "OBD protocol:", "OBD standard:"}));
    EXPECT_EQ(values(dialog), kDisconnected);

    auto* close = dialog->findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), torvane::tr(TXT_Close));
    close->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ConnectionInfoViewTest, RecordOfEachBusKind)
{
    struct Case {
        const char* name;
        int bus;
        std::function<void(ConnectionOptions&)> set;
        QStringList settings; // method, baud rate, target, port
    };
    const std::vector<Case> cases = {
        {"serial, automatic rate",
         1,
         [](ConnectionOptions& o) {
             o.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", "FT232R USB UART"));
         },
         {"Serial port", "Automatic", "FT232R USB UART", "/dev/ttyUSB0"}},
        {"serial, fixed rate",
         1,
         [](ConnectionOptions& o) {
             o.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyACM0", 38400, 0, "ELM327 USB"));
         },
         {"Serial port", "38400", "ELM327 USB", "/dev/ttyACM0"}},
        {"TCP defaults", 2, [](ConnectionOptions&) {}, {"WiFi", "-", "192.168.0.10", "35000"}},
        {"Bluetooth",
         0,
         [](ConnectionOptions& o) {
             o.setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:1D:A5:68:98:8B", 3));
         },
         {"Bluetooth", "-", "OBDII (00:1D:A5:68:98:8B) ", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectivity.options()->setBus(c.bus);
        c.set(*connectivity.options());
        open();
        connect();
        QStringList expected{torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit)};
        expected << c.settings << "ELM327 v1.5"
                 << "OBDII to RS232 Interpreter"
                 << "ISO 15765-4 (CAN 11/500)"
                 << ""; // no current control unit in the scripted library: no standard
        EXPECT_EQ(values(dialog), expected);

        // The disconnection reaches the open dialog.
        connectivity.manager()->disconnect();
        ASSERT_TRUE(PageFixture::processEventsUntil([&] { return values(dialog) == kDisconnected; }));
        delete dialog;
    }
}

TEST_F(ConnectionInfoViewTest, LostLinkShowsDisconnectedWhileTheLibraryStillSaysConnected)
{
    open();
    connect();
    ASSERT_EQ(values(dialog).first(), torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit));
    // The library has not closed yet when the dialog hears of the loss.
    connectivity.facade().notifier().setFrozen(true);
    connectivity.bus(0)->startWorker([](IBusObserver* observer) { observer->onConnectionLost(); });
    // The manager clears its flag on the bus's worker thread just before it
    // emits disconnected(): the dialog hears of the loss only once that
    // queued signal arrives, so that is what is waited for.
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return values(dialog) == kDisconnected; }))
        << values(dialog).join('|').toStdString();
    EXPECT_FALSE(connectivity.manager()->isConnected());
    EXPECT_TRUE(connectivity.facade().notifier().isConnected());
}

TEST_F(ConnectionInfoViewTest, OptionsEditedAfterConnectingLeaveTheDetailsAlone)
{
    connect();
    // The options dialog writes method and protocol at once, before Connect.
    connectivity.options()->setBus(1);
    connectivity.options()->setTcpDevice(std::make_shared<TcpDeviceModel>("10.0.0.7", 23));
    open();
    EXPECT_EQ(values(dialog).mid(1, 4), (QStringList{"WiFi", "-", "192.168.0.10", "35000"}));
}

// The dialog takes its size with its values in place, in the language whose
// texts run longest too: no value is clipped in the first picture of it.
TEST_F(ConnectionInfoViewTest, ValuesAreInPlaceWhenTheDialogTakesItsSize)
{
    struct English {
        ~English() { loadLanguage(0); }
    } english;
    loadLanguage(19); // Polish
    connectivity.library().setDevice(std::make_shared<ScriptedDevice>(
        "ELM327 v1.5", "OBDII to RS232 Interpreter, Bluetooth and USB", "ISO 15765-4 (CAN 29/500)"));
    connect();
    dialog = new ConnectionInfoView(&connectivity, nullptr);
    dialog->show();
    EXPECT_EQ(values(dialog).first(), torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit));
    auto* form = dialog->findChild<QFormLayout*>();
    ASSERT_TRUE(form);
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        ASSERT_TRUE(value);
        EXPECT_GE(value->width(), value->sizeHint().width()) << value->text().toStdString();
    }
}

TEST_F(ConnectionInfoViewTest, AdapterTextsAreShownAsPlainText)
{
    connectivity.library().setDevice(std::make_shared<ScriptedDevice>("<b>ELM327</b> v2.1", "<img src=x>", "&lt;AUTO"));
    connect();
    open();
    EXPECT_EQ(values(dialog).mid(5, 3), (QStringList{"<b>ELM327</b> v2.1", "<img src=x>", "&lt;AUTO"}));
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (values(dialog).contains(label->text()) && !label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
}

TEST(ConnectionInfoViewModel, RefreshIsSynchronousAndEmitsOneRecord)
{
    ScriptedConnectivity connectivity;
    ConnectionInfoViewModel viewModel(connectivity.obd(), connectivity.manager(), nullptr);
    std::vector<std::shared_ptr<ConnectionInfoItemViewModel>> records;
    QObject::connect(&viewModel, &ConnectionInfoViewModel::refreshed,
                     [&](const std::shared_ptr<ConnectionInfoItemViewModel>& record) { records.push_back(record); });
    viewModel.refresh();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->state, "Disconnected");
    EXPECT_TRUE(records[0]->method.isEmpty());
    EXPECT_TRUE(records[0]->standard.isEmpty());

    ASSERT_EQ(connectTask(connectivity.manager()), nullptr);
    connectivity.library().setDevice(nullptr); // no adapter known: its three rows stay empty
    viewModel.refresh();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->method, "WiFi");
    EXPECT_TRUE(records[1]->interfaceName.isEmpty());
    EXPECT_TRUE(records[1]->scantool.isEmpty());
    EXPECT_TRUE(records[1]->protocol.isEmpty());
}
