// Whether the values of a polling run are current, in virtual time: the
// watch's clock is the test's.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/parameteridentifier.h"
#include "pages/livedata/readingwatch.h"
#include "qstringprinter.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

using namespace torvane;

namespace {

using Id = obd::ParameterIdentifier::Id;
using Values = std::vector<std::shared_ptr<tvn::SensorModel>>;

std::shared_ptr<tvn::SensorModel> sensor(int uid, const std::string& description, bool withValue)
{
    return std::make_shared<tvn::SensorModel>(
        uid, description, MeasurementUnit(0), nullptr,
        withValue ? std::make_shared<tvn::SensorValueModel>("1", "1", "1", "1", "1") : nullptr);
}

// Engine speed ($0C, one value) and the oxygen sensor of bank 1 ($14: its
// voltage and its fuel trim).
class ReadingWatchTest : public testing::Test {
protected:
    ReadingWatchTest()
    {
        const int rpm = obd::Pid2Uid(Id(0x0C));
        voltage = obd::Pid2Uid(Id(0x14), 0);
        trim = obd::Pid2Uid(Id(0x14), 1);
        speed = rpm;
        parameters = {
            std::make_shared<tvn::ParameterModel>(Id(0x0C), "Engine speed", Values{sensor(rpm, "Engine speed", false)}),
            std::make_shared<tvn::ParameterModel>(
                Id(0x14), "Oxygen sensor 1",
                Values{sensor(voltage, "Voltage", false), sensor(trim, "Fuel trim", false)})};
    }
    ReadingWatch makeWatch(const std::vector<int>& uids = {})
    {
        return ReadingWatch(parameters, uids, [this] { return now; });
    }
    Values rpmValue() const { return {sensor(speed, "Engine speed", true)}; }
    Values oxygenValues(bool withTrim = true) const
    {
        Values values{sensor(voltage, "Voltage", true)};
        if (withTrim)
            values.push_back(sensor(trim, "Fuel trim", true));
        return values;
    }

    int64_t now = 1000;
    int speed = 0;
    int voltage = 0;
    int trim = 0;
    std::vector<std::shared_ptr<tvn::ParameterModel>> parameters;
};

TEST_F(ReadingWatchTest, FailedReadsInARowMakeASensorNotCurrentUntilItsNextValue)
{
    ReadingWatch watch = makeWatch();
    // The first value of the run says so (a page may still mark it from an
    // earlier run), and that the car answers.
    ReadingChanges first = watch.record(Id(0x0C), rpmValue());
    EXPECT_EQ(first.current, QList<int>{speed});
    EXPECT_EQ(first.vehicleAnswering, true);
    EXPECT_TRUE(watch.record(Id(0x0C), rpmValue()).isEmpty());
    EXPECT_EQ(watch.record(Id(0x14), oxygenValues()).current, (QList<int>{voltage, trim}));

    const auto failUntilLast = [&] {
        for (int i = 1; i < ReadingWatch::MISSED_LIMIT; ++i)
            EXPECT_TRUE(watch.record(Id(0x0C), {}).isEmpty()) << i;
    };
    failUntilLast();
    // A value that comes in between starts the count anew.
    EXPECT_TRUE(watch.record(Id(0x0C), rpmValue()).isEmpty());
    failUntilLast();
    const ReadingChanges stale = watch.record(Id(0x0C), {});
    EXPECT_EQ(stale.stale, QList<int>{speed});
    EXPECT_EQ(stale.notCurrent, QStringList{"Engine speed"});
    // The oxygen sensor's values are still current: the car answers.
    EXPECT_FALSE(stale.vehicleAnswering.has_value());
    EXPECT_TRUE(watch.record(Id(0x0C), {}).isEmpty()) << "told once";

    const ReadingChanges back = watch.record(Id(0x0C), rpmValue());
    EXPECT_EQ(back.current, QList<int>{speed});
    EXPECT_TRUE(back.stale.isEmpty());
    EXPECT_TRUE(back.notCurrent.isEmpty());
}

TEST_F(ReadingWatchTest, ASensorWithAFailedReadAndNoAnswerForAWhileIsNotCurrent)
{
    ReadingWatch watch = makeWatch();
    watch.record(Id(0x0C), rpmValue());
    watch.record(Id(0x14), oxygenValues());
    // Waiting for its turn in a long pass is no fault.
    now += 2 * ReadingWatch::AGE_LIMIT_MS;
    EXPECT_TRUE(watch.record(Id(0x14), oxygenValues()).isEmpty());
    EXPECT_TRUE(watch.record(Id(0x0C), rpmValue()).isEmpty());
    // Engine speed answers too late: one failed read, and the time goes on.
    now += ReadingWatch::AGE_LIMIT_MS - 1;
    EXPECT_TRUE(watch.record(Id(0x0C), {}).isEmpty());
    now += 1;
    // Seen at the next read of any parameter.
    const ReadingChanges changes = watch.record(Id(0x14), oxygenValues());
    EXPECT_EQ(changes.stale, QList<int>{speed});
    EXPECT_FALSE(changes.vehicleAnswering.has_value()) << "the oxygen sensor still reads";
}

TEST_F(ReadingWatchTest, WhenNoSensorIsCurrentTheCarIsNotAnsweringUntilAnyValueComes)
{
    ReadingWatch watch = makeWatch();
    watch.record(Id(0x0C), rpmValue());
    watch.record(Id(0x14), oxygenValues());
    ReadingChanges last;
    for (int pass = 0; pass < ReadingWatch::MISSED_LIMIT; ++pass) {
        EXPECT_FALSE(last.vehicleAnswering.has_value());
        watch.record(Id(0x0C), {});
        last = watch.record(Id(0x14), {});
    }
    EXPECT_EQ(last.vehicleAnswering, false);
    EXPECT_EQ(last.notCurrent,
              (QStringList{"Engine speed", "Oxygen sensor 1 / Voltage", "Oxygen sensor 1 / Fuel trim"}));
    EXPECT_FALSE(watch.record(Id(0x0C), {}).vehicleAnswering.has_value()) << "told once";

    const ReadingChanges back = watch.record(Id(0x14), oxygenValues());
    EXPECT_EQ(back.vehicleAnswering, true);
    EXPECT_EQ(back.current, (QList<int>{voltage, trim}));
    EXPECT_EQ(back.notCurrent, QStringList{"Engine speed"});
}

TEST_F(ReadingWatchTest, AReadWithoutOneOfTheValuesFailsOnlyAValueThatCameEmpty)
{
    ReadingWatch watch = makeWatch();
    watch.record(Id(0x14), oxygenValues());
    // The car gives the voltage alone: it may have no fuel trim there.
    for (int i = 0; i <= ReadingWatch::MISSED_LIMIT; ++i)
        EXPECT_TRUE(watch.record(Id(0x14), oxygenValues(false)).isEmpty());
    // The trim's record without a value is a failed read of it.
    const Values emptyTrim{sensor(voltage, "Voltage", true), sensor(trim, "Fuel trim", false)};
    for (int i = 1; i < ReadingWatch::MISSED_LIMIT; ++i)
        watch.record(Id(0x14), emptyTrim);
    EXPECT_EQ(watch.record(Id(0x14), emptyTrim).stale, QList<int>{trim});
}

TEST_F(ReadingWatchTest, WatchesOnlyTheUidsGiven)
{
    // Only the voltage is graphed: engine speed is never read, and never stale.
    ReadingWatch watch = makeWatch({voltage});
    watch.record(Id(0x14), {});
    now += ReadingWatch::AGE_LIMIT_MS;
    const ReadingChanges changes = watch.record(Id(0x14), {});
    EXPECT_EQ(changes.stale, QList<int>{voltage});
    EXPECT_EQ(changes.vehicleAnswering, false);
}

} // namespace
