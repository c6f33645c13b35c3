/*
 * Checks how ConnectionOptions reads, holds, saves and announces the connection settings, with an
 * in-memory store that records what is written to it. The table tests seed a store through
 * storeOf(), build the options on it and compare the getters with the expected values. Seeding
 * leaves no trace in the record, so whatever writes() returns comes from the options. Further
 * tests cover the remembered Bluetooth list, the listeners, and use from two threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "recordingsettings.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using torvane::test::LogCapture;
using torvane::test::RecordingSettings;

namespace {

// Store content for one case, split by type because integers and strings go in through different
// setters.
struct Stored {
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
};

// The initial values are what an empty store loads to, so a case sets only the fields that differ
// from the defaults.
struct Loaded {
    int bus = 0;
    int protocol = 0;
    std::string btName, btAddress;
    int btPort = 1;
    std::string serialDevice;
    bool autoBaudrate = true;
    int baudrate = 9600;
    int initialBaudrate = 0;
    std::string serialDescription;
    std::string tcpAddress = "192.168.0.10";
    unsigned tcpPort = 35000;
    // Entries also carry the port as a third part, as namesOf() builds them: "A|11:11|1".
    std::vector<std::string> remembered; // "name|address"
};

struct LoadCase {
    const char* name;
    Stored stored;
    Loaded expected;
};

std::shared_ptr<RecordingSettings> storeOf(const Stored& stored)
{
    auto settings = std::make_shared<RecordingSettings>();
    // The qualified call goes to the base class and past the recording override, which is why
    // writes() is still empty after seeding.
    for (const auto& [key, value] : stored.ints)
        settings->MemorySettings::setInt(key, value);
    for (const auto& [key, value] : stored.strings)
        settings->MemorySettings::setString(key, value);
    return settings;
}

// Flattens each model to "name|address|port", so that whole lists, including their order, compare
// in one expectation.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<BluetoothDeviceModel>>& devices)
{
    std::vector<std::string> out;
    for (const auto& device : devices)
        out.push_back(device->name() + '|' + device->address() + '|' + std::to_string(device->port()));
    return out;
}

Loaded withRemembered(std::vector<std::string> remembered)
{
    Loaded loaded;
    loaded.remembered = std::move(remembered);
    return loaded;
}

std::vector<LoadCase> loadCases()
{
    std::vector<LoadCase> cases;
    cases.push_back({"empty store", {}, {}});
    {
        Loaded l;
        l.bus = 2;
        l.protocol = 6;
        cases.push_back({"bus 2, protocol 6", {{{"connection/bus", 2}, {"connection/protocol", 6}}, {}}, l});
    }
    // Values outside the range fall back to the default 0 instead of being clamped: 2 is accepted
    // above, while 3 and -1 both load as bus 0. Likewise protocol 6 is kept and 10 becomes 0.
    cases.push_back({"bus 3", {{{"connection/bus", 3}}, {}}, {}});
    cases.push_back({"bus -1", {{{"connection/bus", -1}}, {}}, {}});
    cases.push_back({"protocol 10", {{{"connection/protocol", 10}}, {}}, {}});
    // The address counts only together with its port. With the port key absent, the default
    // address and port 35000 both stay.
    cases.push_back({"TCP address without port", {{}, {{"connection/tcp/address", "10.0.0.7"}}}, {}});
    {
        Loaded l;
        l.tcpAddress = "10.0.0.7";
        l.tcpPort = 23;
        cases.push_back(
            {"TCP address and port", {{{"connection/tcp/port", 23}}, {{"connection/tcp/address", "10.0.0.7"}}}, l});
    }
    {
        Loaded l;
        l.serialDevice = "/dev/ttyUSB0";
        l.serialDescription = "FT232R";
        // Automatic mode wins over stored rates: 38400 and 9600 are in the store, yet the model
        // reports its fixed 9600 and 0.
        cases.push_back({"autobaudrate 1 with baudrate 38400",
                         {{{"connection/serial/autobaudrate", 1},
                           {"connection/serial/baudrate", 38400},
                           {"connection/serial/initialbaudrate", 9600}},
                          {{"connection/serial/device", "/dev/ttyUSB0"}, {"connection/serial/description", "FT232R"}}},
                         l});
    }
    {
        Loaded l;
        l.serialDevice = "/dev/ttyUSB1";
        l.autoBaudrate = false;
        // Manual mode is kept even without rates, which then take the same values as in automatic
        // mode, 9600 and 0.
        cases.push_back({"autobaudrate 0 without the rate keys",
                         {{{"connection/serial/autobaudrate", 0}}, {{"connection/serial/device", "/dev/ttyUSB1"}}},
                         l});
    }
    {
        Loaded l;
        l.serialDevice = "/dev/ttyACM0";
        l.autoBaudrate = false;
        l.baudrate = 38400;
        l.initialBaudrate = 9600;
        cases.push_back({"manual rates",
                         {{{"connection/serial/autobaudrate", 0},
                           {"connection/serial/baudrate", 38400},
                           {"connection/serial/initialbaudrate", 9600}},
                          {{"connection/serial/device", "/dev/ttyACM0"}}},
                         l});
    }
    // The device key decides about the whole serial group. Without it the manual mode and the
    // 38400 are ignored as well.
    cases.push_back({"serial rates without the device key",
                     {{{"connection/serial/autobaudrate", 0}, {"connection/serial/baudrate", 38400}}, {}},
                     {}});
    // The Bluetooth group needs its port key too, otherwise name and address stay empty and the
    // port stays 1.
    cases.push_back({"Bluetooth name and address without the port",
                     {{}, {{"connection/bt/name", "OBDII"}, {"connection/bt/address", "00:1D:A5:68:98:8B"}}},
                     {}});
    {
        Loaded l;
        l.btName = "OBDII";
        l.btAddress = "00:1D:A5:68:98:8B";
        l.btPort = 3;
        cases.push_back({"all three Bluetooth keys",
                         {{{"connection/bt/port", 3}},
                          {{"connection/bt/name", "OBDII"}, {"connection/bt/address", "00:1D:A5:68:98:8B"}}},
                         l});
    }
    // Entries are numbered from 1. Entry 2 has an empty address and is skipped without ending the
    // list, so C at entry 3 still loads. The list has no port key, so each entry gets port 1.
    cases.push_back({"array of 3 with a hole at entry 2",
                     {{{"bluetooth/size", 3}},
                      {{"bluetooth/1/name", "A"},
                       {"bluetooth/1/address", "11:11"},
                       {"bluetooth/2/name", "B"},
                       {"bluetooth/2/address", ""},
                       {"bluetooth/3/name", "C"},
                       {"bluetooth/3/address", "33:33"}}},
                     withRemembered({"A|11:11|1", "C|33:33|1"})});
    // Entry 1 lacks a name and entry 2 an address, so both are dropped. Entry 4 is complete but
    // lies beyond the size of 3, which leaves only C.
    cases.push_back({"entries without name or address, no size",
                     {{{"bluetooth/size", 3}},
                      {{"bluetooth/1/address", "11:11"},
                       {"bluetooth/2/name", "B"},
                       {"bluetooth/3/name", "C"},
                       {"bluetooth/3/address", "33:33"},
                       {"bluetooth/4/name", "D"},
                       {"bluetooth/4/address", "44"}}},
                     withRemembered({"C|33:33|1"})});
    // A missing size counts as an empty list, even though entry 1 is complete.
    cases.push_back(
        {"entries without the size key", {{}, {{"bluetooth/1/name", "A"}, {"bluetooth/1/address", "1"}}}, {}});
    return cases;
}

// The ASSERT lines guard the pointers used after them. A failing one returns from this helper
// only, and the calling test goes on.
void expectLoaded(const ConnectionOptions& options, const Loaded& e, bool remembered)
{
    EXPECT_EQ(options.bus(), e.bus);
    EXPECT_EQ(options.protocol(), e.protocol);
    auto bt = options.bluetoothDevice();
    ASSERT_TRUE(bt);
    EXPECT_EQ(bt->name(), e.btName);
    EXPECT_EQ(bt->address(), e.btAddress);
    EXPECT_EQ(bt->port(), e.btPort);
    auto serial = options.serialDevice();
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->device(), e.serialDevice);
    EXPECT_EQ(serial->autoBaudrate(), e.autoBaudrate);
    EXPECT_EQ(serial->baudrate(), e.baudrate);
    EXPECT_EQ(serial->initialBaudrate(), e.initialBaudrate);
    EXPECT_EQ(serial->description(), e.serialDescription);
    auto tcp = options.tcpDevice();
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->address(), e.tcpAddress);
    EXPECT_EQ(tcp->port(), e.tcpPort);
    if (remembered) {
        EXPECT_EQ(namesOf(options.bluetoothDevices()), e.remembered);
    }
}

class Listener : public vantrel::IEventListener<ConnectionOptionsEvent> {
public:
    void onEvent(const ConnectionOptionsEvent& event) override
    {
        // The event is recorded before the throw, so a failing listener still shows that it was
        // called.
        events.push_back(static_cast<int>(event));
        if (throws)
            throw std::runtime_error("listener failed");
    }
    std::vector<int> events;
    bool throws = false;
};

} // namespace

TEST(ConnectionOptions, ReadsTheStoredKeysWithDefaultsAndChecks)
{
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        auto settings = storeOf(c.stored);
        ConnectionOptions options(settings);
        // The constructor has already loaded the values, so no load() is needed here. The empty
        // record then shows that defaults are not written back to the store.
        expectLoaded(options, c.expected, true);
        EXPECT_TRUE(settings->writes().empty());

        // load reads the same values again and leaves the remembered list.
        options.setBus(1);
        // Bus and TCP device are changed first so that load() has something to undo. For the empty
        // store the bus must go from 1 back to 0, which shows that missing keys reset a value and
        // do not leave the old one.
        options.setTcpDevice(std::make_shared<TcpDeviceModel>("1.2.3.4", 1));
        options.load();
        expectLoaded(options, c.expected, true);
    }
}

TEST(ConnectionOptions, LoadDoesNotReadTheRememberedListAgainNorFireEvents)
{
    auto settings = std::make_shared<RecordingSettings>();
    ConnectionOptions options(settings);
    Listener listener;
    options.addListener(&listener);
    // These keys arrive after the constructor has read the store. The following load() takes up
    // bus 1 but not the remembered device, and the listener hears nothing although the bus changed
    // from 0 to 1.
    settings->setInt("bluetooth/size", 1);
    settings->setString("bluetooth/1/name", "A");
    settings->setString("bluetooth/1/address", "11");
    settings->setInt("connection/bus", 1);
    options.load();
    EXPECT_EQ(options.bus(), 1);
    EXPECT_TRUE(options.bluetoothDevices().empty());
    EXPECT_TRUE(listener.events.empty());
    // The listener is declared after the options and is destroyed before them, so it has to be
    // unregistered while it still exists.
    options.removeListener(&listener);
}

TEST(ConnectionOptions, SaveWritesEveryKeyInOrderWhateverTheBus)
{
    // 0 to 2 are the values that loading accepts; 7 lies outside and shows that save() writes the
    // bus as it is.
    for (int bus : {0, 1, 2, 7}) {
        SCOPED_TRACE(bus);
        auto settings = std::make_shared<RecordingSettings>();
        // A remembered list is present so that the exact match below also proves that save()
        // leaves the bluetooth/ keys alone.
        settings->MemorySettings::setInt("bluetooth/size", 1);
        settings->MemorySettings::setString("bluetooth/1/name", "A");
        settings->MemorySettings::setString("bluetooth/1/address", "11");
        ConnectionOptions options(settings);
        options.setBus(bus);
        options.setProtocol(8);
        options.setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("Vgate", "AA:BB", 2));
        options.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", 38400, 9600, "CH340"));
        options.setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", 35001));
        options.save();
        // ElementsAre checks order and completeness: all three device groups are written whichever
        // bus is selected, and one extra write would fail the test.
        EXPECT_THAT(settings->writes(),
                    testing::ElementsAre(
                        "connection/bus=" + std::to_string(bus), "connection/protocol=8", "connection/bt/name=Vgate",
                        "connection/bt/address=AA:BB", "connection/bt/port=2", "connection/serial/device=/dev/ttyUSB0",
                        "connection/serial/autobaudrate=0", "connection/serial/baudrate=38400",
                        "connection/serial/initialbaudrate=9600", "connection/serial/description=CH340",
                        "connection/tcp/address=127.0.0.1", "connection/tcp/port=35001"));

        // The automatic serial device is written with its fixed rates, and
        // the store reads back as what was saved (a bus outside the range as 0).
        settings->clearWrites();
        // The constructor without rates makes an automatic device. Its 9600 and 0 must replace the
        // 38400 and 9600 saved just before.
        options.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyS0", "On-board"));
        options.save();
        auto writes = settings->writes();
        ASSERT_EQ(writes.size(), 12u);
        // Positions follow the order checked above: two general keys, three for Bluetooth and the
        // serial device come first, so the mode is at index 6.
        EXPECT_EQ(writes[6], "connection/serial/autobaudrate=1");
        EXPECT_EQ(writes[7], "connection/serial/baudrate=9600");
        EXPECT_EQ(writes[8], "connection/serial/initialbaudrate=0");
        // The range check takes place on reading: bus 7 is in the store as 7 and only becomes 0 in
        // this second object.
        ConnectionOptions reread(settings);
        EXPECT_EQ(reread.bus(), bus == 7 ? 0 : bus);
        EXPECT_EQ(reread.protocol(), 8);
        EXPECT_EQ(reread.bluetoothDevice()->address(), "AA:BB");
        EXPECT_EQ(reread.tcpDevice()->port(), 35001u);
        EXPECT_TRUE(reread.serialDevice()->autoBaudrate());
    }
}

TEST(ConnectionOptions, AddBluetoothDeviceKeepsTheListAndWritesIt)
{
    struct Case {
        const char* name;
        std::string deviceName, address;
        std::vector<std::string> list;   // in memory afterwards
        std::vector<std::string> writes; // to the store
    };
    // The address, compared with case, identifies a device. Same address and name changes nothing,
    // and the old model with port 1 stays. A new name removes the old entry and appends the new
    // one, so C moves up to first place. Each change rewrites the list from entry 1 and writes the
    // size last.
    const std::vector<Case> cases = {
        {"same address and name", "A", "AA:11", {"A|AA:11|1", "C|33:33|1"}, {}},
        {"same address, new name",
         "A2",
         "AA:11",
         {"C|33:33|1", "A2|AA:11|5"},
         {"bluetooth/1/name=C", "bluetooth/1/address=33:33", "bluetooth/2/name=A2", "bluetooth/2/address=AA:11",
          "bluetooth/size=2"}},
        {"same name, address differing in case",
         "A",
         "aa:11",
         {"A|AA:11|1", "C|33:33|1", "A|aa:11|5"},
         {"bluetooth/1/name=A", "bluetooth/1/address=AA:11", "bluetooth/2/name=C", "bluetooth/2/address=33:33",
          "bluetooth/3/name=A", "bluetooth/3/address=aa:11", "bluetooth/size=3"}},
        {"new device",
         "N",
         "99:99",
         {"A|AA:11|1", "C|33:33|1", "N|99:99|5"},
         {"bluetooth/1/name=A", "bluetooth/1/address=AA:11", "bluetooth/2/name=C", "bluetooth/2/address=33:33",
          "bluetooth/3/name=N", "bluetooth/3/address=99:99", "bluetooth/size=3"}},
        {"empty address is never remembered", "", "", {"A|AA:11|1", "C|33:33|1"}, {}},
        {"empty address with a name is never remembered", "OBDII", "", {"A|AA:11|1", "C|33:33|1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Size 3 with a hole at entry 2.
        auto settings = storeOf({{{"bluetooth/size", 3}},
                                 {{"bluetooth/1/name", "A"},
                                  {"bluetooth/1/address", "AA:11"},
                                  {"bluetooth/2/name", "B"},
                                  {"bluetooth/3/name", "C"},
                                  {"bluetooth/3/address", "33:33"}}});
        // Loading drops entry 2, so the list in memory starts as A and C. Any rewrite therefore
        // closes the hole, and C moves from entry 3 to a lower number.
        ConnectionOptions options(settings);
        // Port 5 differs from the port 1 of loaded entries, so the list shows whether the given
        // model or the old one was kept.
        auto device = std::make_shared<BluetoothDeviceModel>(c.deviceName, c.address, 5);
        options.addBluetoothDevice(device);
        EXPECT_EQ(namesOf(options.bluetoothDevices()), c.list);
        EXPECT_EQ(settings->writes(), c.writes);
        if (!c.writes.empty()) {
            EXPECT_EQ(options.bluetoothDevices().back(), device); // the given model itself
        }

        // A fresh reader sees the rewritten store (port 1, empty addresses skipped).
        ConnectionOptions reread(settings);
        // The port is not part of the stored list, hence the fixed 1. After the renaming case the
        // store still holds the old entry 3 for C, but the new size of 2 keeps the reader from
        // listing C twice.
        std::vector<std::string> expected;
        for (const auto& device : options.bluetoothDevices()) {
            if (!device->address().empty())
                expected.push_back(device->name() + '|' + device->address() + "|1");
        }
        EXPECT_EQ(namesOf(reread.bluetoothDevices()), expected);
    }
}

// A damaged size far beyond the entries present reads what is there without
// walking the whole range.
TEST(ConnectionOptions, AHugeRememberedSizeReadsOnlyTheEntriesPresent)
{
    // The size is the largest 32-bit int, so a counter of that type could not even step past it to
    // end a loop.
    auto settings = storeOf({{{"bluetooth/size", 2147483647}},
                             {{"bluetooth/1/name", "A"},
                              {"bluetooth/1/address", "AA:11"},
                              {"bluetooth/2/name", "B"},
                              {"bluetooth/2/address", "BB:22"}}});
    ConnectionOptions options(settings);
    EXPECT_EQ(namesOf(options.bluetoothDevices()), (std::vector<std::string>{"A|AA:11|1", "B|BB:22|1"}));
}

TEST(ConnectionOptions, SettersFireTheirEventsInOrderAndStoreUnchecked)
{
    auto settings = std::make_shared<RecordingSettings>();
    ConnectionOptions options(settings);
    Listener listener;
    options.addListener(&listener);
    // Neither 7 nor 42 would survive loading, but the setters keep them unchanged.
    options.setBus(7);
    options.setProtocol(42);
    options.setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("n", "a", 1));
    options.setSerialDevice(std::make_shared<SerialDeviceModel>("d", "x"));
    options.setTcpDevice(std::make_shared<TcpDeviceModel>("t", 1));
    // The numbers are the event values in the order of the calls: bus, protocol, Bluetooth,
    // serial, TCP. Each setter fires exactly one.
    EXPECT_EQ(listener.events, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(options.bus(), 7);
    EXPECT_EQ(options.protocol(), 42);
    // Setters change memory only; the store is written by save().
    EXPECT_TRUE(settings->writes().empty());
    options.removeListener(&listener);
}

TEST(ConnectionOptions, AThrowingListenerEndsTheNotification)
{
    LogCapture log;
    ConnectionOptions options(std::make_shared<RecordingSettings>());
    Listener first, second;
    first.throws = true;
    options.addListener(&first);
    options.addListener(&second);
    // The exception does not leave setBus(). It is logged as fatal, the second listener is not
    // called any more, and the new bus value stays in place.
    options.setBus(1);
    EXPECT_EQ(first.events, std::vector<int>{0});
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{"Listener threw an exception"});
    EXPECT_EQ(options.bus(), 1);
    options.removeListener(&first);
    options.removeListener(&second);
}

TEST(ConnectionOptions, AListenerMayReadTheValues)
{
    ConnectionOptions options(std::make_shared<RecordingSettings>());
    // The listener calls back into the object that is notifying it. This would hang if the options
    // held a non-recursive lock during the notification that tcpDevice() also takes. It also
    // proves that the new value is in place before the event fires.
    struct Reader : vantrel::IEventListener<ConnectionOptionsEvent> {
        ConnectionOptions* options = nullptr;
        std::string address;
        void onEvent(const ConnectionOptionsEvent&) override { address = options->tcpDevice()->address(); }
    } reader;
    reader.options = &options;
    options.addListener(&reader);
    options.setTcpDevice(std::make_shared<TcpDeviceModel>("10.1.1.1", 35000));
    EXPECT_EQ(reader.address, "10.1.1.1");
    options.removeListener(&reader);
}

TEST(ConnectionOptions, SettersOnOneThreadAgainstReadersOnAnother)
{
    auto settings = std::make_shared<RecordingSettings>();
    ConnectionOptions options(settings);
    std::atomic<bool> done{false};
    // This thread does more than read: it also saves and extends the remembered list, so both
    // threads change state. The current devices must never be null, whatever the other thread is
    // replacing.
    std::thread reader([&] {
        while (!done) {
            ASSERT_TRUE(options.bluetoothDevice());
            ASSERT_TRUE(options.tcpDevice());
            ASSERT_TRUE(options.serialDevice());
            (void)options.bus();
            (void)options.protocol();
            options.save();
            // The device may still be the initial one with an empty address, which is not
            // remembered and so does not count in the final check.
            options.addBluetoothDevice(options.bluetoothDevice());
            (void)options.bluetoothDevices();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        options.setBus(i % 3);
        options.setProtocol(i % 10);
        // The name repeats every 7 rounds and the address every 5, so the same address keeps
        // returning under another name and makes the list replace entries.
        options.setBluetoothDevice(
            std::make_shared<BluetoothDeviceModel>("n" + std::to_string(i % 7), std::to_string(i % 5), 1));
        options.setTcpDevice(std::make_shared<TcpDeviceModel>(std::to_string(i), i));
        options.setSerialDevice(std::make_shared<SerialDeviceModel>("d", "x"));
        // Now and then the values are replaced from the store, which the other thread is writing
        // through save() at the same time.
        if (i % 100 == 0)
            options.load();
    }
    done = true;
    reader.join();
    // Only the addresses "0" to "4" occur and each is remembered once, so more than five entries
    // would mean duplicates.
    EXPECT_LE(options.bluetoothDevices().size(), 5u);
}
