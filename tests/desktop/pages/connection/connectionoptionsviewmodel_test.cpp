// The connection options view model over the real options store (in-memory
// settings) and a prober that reports a fixed port list.
#include <QBuffer>
#include <QDataStream>
#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/connection/connectionoptionsviewmodel.h"
#include "recordingsettings.h"
#include "services/settings/configuration.h"
#include "transport/connectionoptions.h"
#include "transport/iserialprober.h"

namespace torvane {
namespace {

// Hands back the same list on each probe, in the order given to the constructor, so an expected
// index such as 2 for the third port holds. The public counter lets a test see how often the ports
// were asked for.
class CountingProber : public ISerialProber {
public:
    explicit CountingProber(std::vector<std::shared_ptr<SerialPortDataModel>> ports)
        : m_ports(std::move(ports))
    {
    }
    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override
    {
        ++calls;
        return m_ports;
    }
    int calls = 0;

private:
    std::vector<std::shared_ptr<SerialPortDataModel>> m_ports;
};

std::shared_ptr<SerialPortDataModel> port(const char* name, const char* friendly, const char* description)
{
    return std::make_shared<SerialPortDataModel>(name, friendly, description);
}

class ConnectionOptionsViewModelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, and each is handed to the next: the store to the
    // options, then the options and the prober to the view model. Reordering the fields would pass
    // on pointers that are not set yet. The last two ports share one friendly name on purpose, so
    // that a lookup by that name has two candidates.
    ConnectionOptionsViewModelTest()
        : store(std::make_shared<test::RecordingSettings>())
        , options(std::make_shared<ConnectionOptions>(store))
        , prober(std::make_shared<CountingProber>(std::vector<std::shared_ptr<SerialPortDataModel>>{
              port("/dev/ttyUSB0", "FT232R USB UART (ttyUSB0)", "FTDI"),
              port("/dev/ttyACM0", "Twin (ttyACM0)", "first"),
              port("/dev/ttyACM1", "Twin (ttyACM0)", "second"),
          }))
        , viewModel(std::make_shared<Configuration>(), options, prober, nullptr)
    {
        // Connected only after the view model exists, so anything emitted while it was being
        // constructed is not in the list. A functor without a context object is called directly,
        // so a state emitted inside a setter is in the list when that setter returns.
        QObject::connect(
            &viewModel, &ConnectionOptionsViewModel::stateChanged,
            [this](const std::shared_ptr<ConnectionOptionsViewModel::ViewState>& state) { states.push_back(state); });
    }

    std::shared_ptr<test::RecordingSettings> store;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<CountingProber> prober;
    ConnectionOptionsViewModel viewModel;
    std::vector<std::shared_ptr<ConnectionOptionsViewModel::ViewState>> states;
};

TEST_F(ConnectionOptionsViewModelTest, OffersTheMethodsProtocolsPortsAndBaudRates)
{
    // Nothing has been called on the view model yet, so the single probe comes from its
    // construction.
    EXPECT_EQ(prober->calls, 1);
    const auto methods = viewModel.connectionMethods();
    ASSERT_EQ(methods.size(), 3);
    const char* methodTexts[] = {"Bluetooth", "Serial port", "WiFi"};
    // Position and value must agree, since an index in this list then doubles as the method
    // number: 1 is "Serial port" and 2 is "WiFi".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(methods[i]->method, i);
        EXPECT_EQ(methods[i]->text.toStdString(), methodTexts[i]);
    }

    const auto protocols = viewModel.protocols();
    const char* protocolTexts[] = {"Automatic",
                                   "SAE J1850 PWM",
                                   "SAE J1850 VPW",
                                   "ISO 9141-2",
                                   "ISO 14230-4 KWP (5 baud init)",
                                   "ISO 14230-4 KWP (fast init)",
                                   "ISO 15765-4 CAN (11bit, 500kb)",
                                   "ISO 15765-4 CAN (29bit, 500kb)",
                                   "ISO 15765-4 CAN (11bit, 250kb)",
                                   "ISO 15765-4 CAN (29bit, 250kb)"};
    ASSERT_EQ(protocols.size(), 10);
    // The same rule as for the methods: entry 6, for example, has the value 6 and the text "ISO
    // 15765-4 CAN (11bit, 500kb)". Inserting a text in the middle would shift the values after it.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(protocols[i]->protocol, i);
        EXPECT_EQ(protocols[i]->text.toStdString(), protocolTexts[i]);
    }

    const auto serial = viewModel.serialDevices();
    ASSERT_EQ(serial.size(), 3);
    // The name offered to the user is the friendly one, not the device path.
    EXPECT_EQ(serial[0]->name, "FT232R USB UART (ttyUSB0)");
    EXPECT_EQ(serial[0]->description, "FTDI");
    // The index is looked up by device path: the third port gives 2. A friendly name gives -1,
    // even one that two ports carry.
    EXPECT_EQ(viewModel.serialPortIndex("/dev/ttyACM1"), 2);
    EXPECT_EQ(viewModel.serialPortIndex("Twin (ttyACM0)"), -1);

    EXPECT_EQ(viewModel.baudRates(), (QList<int>{9600, 19200, 38400, 57600, 115200}));
    EXPECT_EQ(viewModel.initialBaudRates(), (QList<int>{9600, 19200, 38400, 57600}));

    // Added to the options behind the view model's back, after its construction, so a list copied
    // once at the start would come back empty here.
    options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:11:22:33:44:55", 1));
    const auto remembered = viewModel.bluetoothDevices();
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0]->name, "OBDII");
    EXPECT_EQ(remembered[0]->address, "00:11:22:33:44:55");
}

TEST_F(ConnectionOptionsViewModelTest, LoadOfANeverSavedStorePublishesTheDefaults)
{
    viewModel.load();
    ASSERT_EQ(states.size(), 1u);
    auto loaded = std::dynamic_pointer_cast<ConnectionOptionsViewModel::Loaded>(states[0]);
    ASSERT_TRUE(loaded && loaded->item);
    const auto& item = *loaded->item;
    // Compared with the options rather than with literals, so a changed default there does not
    // break this test.
    EXPECT_EQ(item.protocol, options->protocol());
    EXPECT_EQ(item.method, options->bus());
    // With nothing saved the three devices are still objects with empty texts, not null pointers.
    // The checks below dereference them, hence the ASSERT.
    ASSERT_TRUE(item.bluetoothDevice && item.serialDevice && item.tcpDevice);
    EXPECT_TRUE(item.bluetoothDevice->address.isEmpty());
    EXPECT_TRUE(item.serialDevice->name.isEmpty());
    // Automatic goes together with the rates 9600 and 0, the same pair that setSerialDevice stores
    // for an automatic device.
    EXPECT_TRUE(item.autoBaudRate);
    EXPECT_EQ(item.baudRate, 9600);
    EXPECT_EQ(item.initialBaudRate, 0);
    EXPECT_EQ(item.tcpDevice->address.toStdString(), options->tcpDevice()->address());
    EXPECT_EQ(item.tcpDevice->port, 35000);
    // Loading only reads: the defaults it publishes are not written back to the settings.
    EXPECT_TRUE(store->writes().empty());
}

TEST_F(ConnectionOptionsViewModelTest, SerialTextBecomesThePortOfTheFirstFriendlyNameOrStaysAsTyped)
{
    // The text and the flag are the input, the remaining fields what the options must hold
    // afterwards. The rates passed in are 38400 and 9600 for each case.
    struct Case {
        const char* text;
        bool automatic;
        const char* device;
        const char* description;
        int baudRate;
        int initialBaudRate;
    };
    // Only an exact, case-sensitive friendly name is translated to a device path and brings its
    // description along. A path, a short name or different capitals stay as typed, with an empty
    // description. The shared name picks the first port, /dev/ttyACM0. In the automatic cases the
    // given 38400 and 9600 are replaced by 9600 and 0.
    const Case cases[] = {
        {"FT232R USB UART (ttyUSB0)", false, "/dev/ttyUSB0", "FTDI", 38400, 9600},
        {"/dev/ttyUSB0", false, "/dev/ttyUSB0", "", 38400, 9600},
        {"ttyUSB0", false, "ttyUSB0", "", 38400, 9600},
        {"Twin (ttyACM0)", false, "/dev/ttyACM0", "first", 38400, 9600},
        {"ft232r usb uart (ttyUSB0)", false, "ft232r usb uart (ttyUSB0)", "", 38400, 9600},
        {"FT232R USB UART (ttyUSB0)", true, "/dev/ttyUSB0", "FTDI", 9600, 0},
        {"/dev/pts/4", true, "/dev/pts/4", "", 9600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        viewModel.setSerialDevice(QString::fromUtf8(c.text), c.automatic, 38400, 9600);
        const auto device = options->serialDevice();
        EXPECT_EQ(device->device(), c.device);
        EXPECT_EQ(device->description(), c.description);
        EXPECT_EQ(device->autoBaudrate(), c.automatic);
        EXPECT_EQ(device->baudrate(), c.baudRate);
        EXPECT_EQ(device->initialBaudrate(), c.initialBaudRate);
    }
    EXPECT_TRUE(store->writes().empty()) << "the store is the options' business";
}

TEST_F(ConnectionOptionsViewModelTest, BluetoothAlwaysPortOneAndOnlyItsEventPublishes)
{
    // The address comes first, then the name. The call takes no port, so the 1 is filled in on the
    // way to the options.
    viewModel.setBluetoothDevice("AA:BB:CC:DD:EE:FF", "Vgate");
    EXPECT_EQ(options->bluetoothDevice()->port(), 1);
    EXPECT_EQ(options->bluetoothDevice()->name(), "Vgate");
    ASSERT_EQ(states.size(), 1u);
    auto added = std::dynamic_pointer_cast<ConnectionOptionsViewModel::BluetoothDeviceAdded>(states[0]);
    ASSERT_TRUE(added && added->item);
    EXPECT_EQ(added->item->address, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(added->item->name, "Vgate");

    // An empty address is stored as well, and still with port 1.
    viewModel.setBluetoothDevice("", "");
    EXPECT_EQ(options->bluetoothDevice()->port(), 1);

    // Drops what the Bluetooth calls published, so the check below speaks only for the four
    // setters that follow.
    states.clear();
    viewModel.setConnectionMethod(2);
    viewModel.setProtocol(6);
    viewModel.setTcpDevice("127.0.0.1", 35001);
    viewModel.setSerialDevice("/dev/ttyUSB0", true, 0, 0);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(options->bus(), 2);
    EXPECT_EQ(options->protocol(), 6);
    EXPECT_EQ(options->tcpDevice()->address(), "127.0.0.1");
    EXPECT_EQ(options->tcpDevice()->port(), 35001u);
}

TEST_F(ConnectionOptionsViewModelTest, StopsListeningWhenDeleted)
{
    // A second view model on the same options, with an empty port list of its own, so both listen
    // to one source.
    auto other = std::make_unique<ConnectionOptionsViewModel>(
        std::make_shared<Configuration>(), options,
        std::make_shared<CountingProber>(std::vector<std::shared_ptr<SerialPortDataModel>>{}), nullptr);
    EXPECT_TRUE(other->serialDevices().isEmpty());
    // The options outlive this view model, so a subscription left behind would call into a
    // destroyed object on the next change. The single state counted below comes from the fixture's
    // own view model.
    other.reset();
    viewModel.setBluetoothDevice("AA:BB:CC:DD:EE:FF", "Vgate");
    EXPECT_EQ(states.size(), 1u);
}

TEST(ConnectionOptionsMetaTypes, RegisteredByNameAndStreamedAsInt)
{
    // The names matter because QVariant writes a custom type to a stream by name and looks it up
    // by that name when reading.
    EXPECT_STREQ(QMetaType::fromType<obd::ConnectionMethod>().name(), "obd::ConnectionMethod");
    EXPECT_STREQ(QMetaType::fromType<obd::DataLinkProtocol>().name(), "obd::DataLinkProtocol");

    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(obd::CONNECTION_METHOD_WIFI)
            << QVariant::fromValue(static_cast<obd::DataLinkProtocol>(7));
    }
    QDataStream in(bytes);
    QVariant method;
    QVariant protocol;
    in >> method >> protocol;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(method.value<obd::ConnectionMethod>(), obd::CONNECTION_METHOD_WIFI);
    EXPECT_EQ(protocol.value<obd::DataLinkProtocol>(), 7);

    QByteArray raw;
    {
        // Written as a bare enum without a QVariant and read back as an int, so the stored form is
        // the plain number. The start value of -1 keeps an untouched variable from passing as 1.
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << obd::CONNECTION_METHOD_SERIAL_PORT;
    }
    QDataStream rawIn(raw);
    int value = -1;
    rawIn >> value;
    EXPECT_EQ(value, 1);
}

} // namespace
} // namespace torvane
