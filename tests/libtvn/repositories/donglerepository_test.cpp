// The dongle repository over fakes: adapter texts, the voltage text and its
// cache, the traffic log with its cap, and appends from a bus thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakeservices.h"
#include "tvn/donglerepository.h"

namespace tvn {
namespace {

using test::Id;

// The number becomes the text of the message, so Message(-1) can be recognised later by its data,
// "-1".
std::shared_ptr<obd::MessageDataModel> Message(int n)
{
    return std::make_shared<obd::MessageDataModel>("12:00:00", n % 2, std::to_string(n));
}

class DongleRepositoryTest : public ::testing::Test {
protected:
    // Gives the fake sensor service one battery sensor whose value is the bare text. The " V" in
    // the expected results is not part of it; it is added on the way out of the repository.
    void setVoltage(const std::string& text)
    {
        sensors->setValues(
            Id::PID_BATTERY_VOLTAGE,
            {std::make_shared<obd::SensorDataModel>(2440, "Battery voltage", static_cast<MeasurementUnit>(4),
                                                    std::make_shared<obd::SensorValueDataModel>(2440, text), nullptr)});
    }

    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeTroubleshootingService> troubleshooting =
        std::make_shared<test::FakeTroubleshootingService>();
    std::shared_ptr<test::FakeSensorService> sensors = std::make_shared<test::FakeSensorService>();
    DongleRepository repository{connection, troubleshooting, sensors};
};

TEST_F(DongleRepositoryTest, AdapterTextsComeFromTheDeviceUncached)
{
    // Without a device the texts are null, not empty. A device whose text is empty gives null as
    // well, so a caller has one case to test for.
    EXPECT_EQ(repository.getHardwareName(), nullptr);
    EXPECT_EQ(repository.getHardwareDescription(), nullptr);
    EXPECT_EQ(repository.getHardwareIdentification(), nullptr);
    connection->setDevice(std::make_shared<test::TextDevice>("ELM327 v1.5", "", "SN 42"));
    EXPECT_EQ(*repository.getHardwareName(), "ELM327 v1.5");
    EXPECT_EQ(repository.getHardwareDescription(), nullptr) << "an empty text gives no text";
    EXPECT_EQ(*repository.getHardwareIdentification(), "SN 42");
    connection->setDevice(std::make_shared<test::TextDevice>("OBDLink", "x", "y"));
    EXPECT_EQ(*repository.getHardwareName(), "OBDLink");
}

TEST_F(DongleRepositoryTest, TheVoltageIsTheLibrarysNumberWithItsUnitAndIsCached)
{
    EXPECT_EQ(repository.getBatteryVoltage(true), nullptr);
    setVoltage("12.6");
    EXPECT_EQ(*repository.getBatteryVoltage(false), "12.6 V");
    setVoltage("12.4");
    EXPECT_EQ(*repository.getBatteryVoltage(false), "12.6 V");
    // The null answer at the top cost one fetch and the first 12.6 another; the 12.4 set in
    // between was not fetched at all.
    EXPECT_EQ(sensors->calls("fetchValues"), 2);
    repository.clearCache();
    EXPECT_EQ(*repository.getBatteryVoltage(false), "12.4 V");
    setVoltage("12.2");
    connection->changeEcu();
    EXPECT_EQ(*repository.getBatteryVoltage(false), "12.2 V");
    // Clearing and the ECU change each forced one more fetch: 2 + 1 + 1 = 4.
    EXPECT_EQ(sensors->calls("fetchValues"), 4);
}

TEST_F(DongleRepositoryTest, AFailedVoltageRefreshGivesNothingAndKeepsTheEarlierText)
{
    setVoltage("12.6");
    repository.getBatteryVoltage(true);
    sensors->setValues(Id::PID_BATTERY_VOLTAGE, {});
    // A failed refresh returns null but leaves the cached text alone, unlike the readiness and
    // monitor lists of the diagnostics repository, which drop theirs.
    EXPECT_EQ(repository.getBatteryVoltage(true), nullptr);
    EXPECT_EQ(*repository.getBatteryVoltage(false), "12.6 V");
}

TEST_F(DongleRepositoryTest, OpeningAndClosingLeaveTheLogAndTheVoltage)
{
    setVoltage("12.6");
    repository.getBatteryVoltage(false);
    troubleshooting->log(Message(1));
    connection->open();
    connection->close();
    EXPECT_EQ(repository.getMessages().size(), 1u);
    repository.getBatteryVoltage(false);
    EXPECT_EQ(sensors->calls("fetchValues"), 1);
    connection->changeEcu();
    EXPECT_EQ(repository.getMessages().size(), 1u) << "an ECU change forgets the voltage only";
}

TEST_F(DongleRepositoryTest, TheLogKeepsTheNewestMessagesInOrder)
{
    // One more than fits, so exactly one message falls out: sent[0] is gone and messages[i] is
    // sent[i + 1].
    const int total = static_cast<int>(DongleRepository::MESSAGE_LOG_CAPACITY) + 1;
    std::vector<std::shared_ptr<obd::MessageDataModel>> sent;
    for (int i = 0; i < total; ++i) {
        sent.push_back(Message(i));
        troubleshooting->log(sent.back());
    }
    const auto messages = repository.getMessages();
    ASSERT_EQ(messages.size(), DongleRepository::MESSAGE_LOG_CAPACITY);
    EXPECT_EQ(messages.front(), sent[1]) << "the oldest was dropped";
    EXPECT_EQ(messages.back(), sent.back());
    for (std::size_t i = 0; i < messages.size(); ++i)
        ASSERT_EQ(messages[i], sent[i + 1]) << i;
    repository.clearCache();
    EXPECT_TRUE(repository.getMessages().empty());
    troubleshooting->log(sent[0]);
    EXPECT_EQ(repository.getMessages(), (DongleRepository::Messages{sent[0]})) << "a new log starts";
}

// A reader that follows the log passes the number after the last message it
// read: it gets only what came since, and the number of the oldest message
// kept tells it how many of its messages have left the front.
TEST_F(DongleRepositoryTest, ReadingSinceANumberGivesOnlyWhatCameAfter)
{
    const std::uint64_t cap = DongleRepository::MESSAGE_LOG_CAPACITY;
    std::vector<std::shared_ptr<obd::MessageDataModel>> sent;
    // One message is logged per push, so until the log is cleared a message's number equals its
    // index in sent.
    const auto logMore = [&](std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) {
            sent.push_back(Message(static_cast<int>(sent.size())));
            troubleshooting->log(sent.back());
        }
    };
    logMore(3);
    auto since = repository.getMessagesSince(0);
    EXPECT_EQ(since.oldest, 0u);
    EXPECT_EQ(since.start, 0u);
    EXPECT_EQ(since.messages, (DongleRepository::Messages{sent[0], sent[1], sent[2]}));
    since = repository.getMessagesSince(3);
    EXPECT_EQ(since.start, 3u);
    EXPECT_TRUE(since.messages.empty());

    logMore(cap); // the first three leave the front
    // Numbers 0 to cap + 2 have been given out and 3 to cap + 2 are still kept. Reading from cap
    // therefore gives the last three messages: cap, cap + 1 and cap + 2.
    since = repository.getMessagesSince(cap);
    EXPECT_EQ(since.oldest, 3u);
    EXPECT_EQ(since.start, cap);
    EXPECT_EQ(since.messages, DongleRepository::Messages(sent.begin() + static_cast<std::ptrdiff_t>(cap), sent.end()));
    // Message 1 has left, so start is raised to the oldest number. The reader sees from 3 - 1 = 2
    // that it missed two messages.
    since = repository.getMessagesSince(1);
    EXPECT_EQ(since.start, 3u) << "from before the oldest: everything kept";
    EXPECT_EQ(since.messages, repository.getMessages());

    // Numbers go on after a clearing: all that was read has left.
    repository.clearCache();
    // An empty log still reports the next number as its oldest. Restarting at 0 would make a
    // reader waiting at cap + 3 miss whatever is logged afterwards.
    since = repository.getMessagesSince(cap + 3);
    EXPECT_EQ(since.oldest, cap + 3);
    EXPECT_TRUE(since.messages.empty());
    troubleshooting->log(sent[0]);
    since = repository.getMessagesSince(cap + 3);
    EXPECT_EQ(since.oldest, cap + 3);
    EXPECT_EQ(since.messages, (DongleRepository::Messages{sent[0]}));
}

TEST_F(DongleRepositoryTest, AppendsFromABusThreadMeetReadsAndClears)
{
    std::atomic<bool> done{false};
    std::thread bus([&] {
        for (int i = 0; i < 30000; ++i)
            troubleshooting->log(Message(i));
        done = true;
    });
    std::size_t reads = 0;
    while (!done) {
        const auto messages = repository.getMessages();
        // How many messages a read finds depends on timing, so only the upper bound can be
        // checked.
        EXPECT_LE(messages.size(), DongleRepository::MESSAGE_LOG_CAPACITY);
        if (++reads % 8 == 0)
            repository.clearCache();
    }
    // Joining first makes -1 certain to be the newest message; a thread object destroyed while
    // still joinable would also end the program.
    bus.join();
    troubleshooting->log(Message(-1));
    EXPECT_EQ(repository.getMessages().back()->data, "-1");
}

TEST_F(DongleRepositoryTest, ConsoleAndDataLogPassThrough)
{
    troubleshooting->reply = "12.6V";
    EXPECT_EQ(repository.sendMessage("ATRV", 1000), "12.6V");
    EXPECT_EQ(troubleshooting->lastCommand, "ATRV");
    EXPECT_EQ(troubleshooting->lastTimeout, 1000);
    repository.sendMessage("ATI", 4000000000u);
    // As a signed 32-bit number 4000000000 would wrap to -294967296, so the value has to be
    // limited before it is passed on.
    EXPECT_GT(troubleshooting->lastTimeout, 0) << "a huge time-out stays positive";
    EXPECT_FALSE(repository.isDataLogEnabled());
    repository.enableDataLog();
    EXPECT_TRUE(repository.isDataLogEnabled());
    repository.disableDataLog();
    EXPECT_FALSE(repository.isDataLogEnabled());
}

TEST_F(DongleRepositoryTest, AttachesToBothServicesAndDetachesFromBoth)
{
    EXPECT_EQ(connection->observerCount(), 1u);
    EXPECT_EQ(troubleshooting->observerCount(), 1u);
    {
        // The inner block ends the life of the second repository, whose destructor takes it off
        // both services again. The counts return to 1 and the first one still receives messages.
        DongleRepository second(connection, troubleshooting, sensors);
        EXPECT_EQ(troubleshooting->observerCount(), 2u);
    }
    EXPECT_EQ(connection->observerCount(), 1u);
    EXPECT_EQ(troubleshooting->observerCount(), 1u);
    troubleshooting->log(Message(1));
    EXPECT_EQ(repository.getMessages().size(), 1u);
}

} // namespace
} // namespace tvn
