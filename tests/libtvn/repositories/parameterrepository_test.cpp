// The parameter repository over a fake sensor service: which answers it
// keeps, what a refresh does, and that the readings come out as display texts.

#include <gtest/gtest.h>

#include <memory>

#include "fakeservices.h"
#include "tvn/parameterrepository.h"

namespace tvn {
namespace {

using test::Id;

// The framework builds a new fixture for each test, so call counts start at zero and nothing kept
// carries over. The repository comes last because its initializer uses the two services above it.
class ParameterRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeSensorService> sensors = std::make_shared<test::FakeSensorService>();
    ParameterRepository repository{connection, sensors};
};

// The two empty answers cost a fetch each and the first filled one a third. From then on the kept
// list answers, so emptying the service's list changes neither the result nor the count of 3.
TEST_F(ParameterRepositoryTest, OnlyAListWithPidsIsKept)
{
    EXPECT_TRUE(repository.getPids().empty());
    EXPECT_TRUE(repository.getPids().empty());
    EXPECT_EQ(sensors->calls("fetchSupportedPids"), 2) << "an empty list was not read: ask again";
    sensors->setPids({Id::PID_ENGINE_RPM, Id::PID_VEHICLE_SPEED});
    EXPECT_EQ(repository.getPids().size(), 2u);
    sensors->setPids({});
    EXPECT_EQ(repository.getPids().size(), 2u);
    EXPECT_EQ(sensors->calls("fetchSupportedPids"), 3);
}

// The three fetches are one for the engine speed, whose second request returns the same pointer,
// and two for the missing id.
TEST_F(ParameterRepositoryTest, ADescriptionIsKeptPerIdAndAMissingOneIsAskedForEachTime)
{
    // The sensor has null where MakeSensor puts a reading, as a description needs no value.
    sensors->parameters[Id::PID_ENGINE_RPM] = std::make_shared<obd::ParameterDataModel>(
        Id::PID_ENGINE_RPM, "Engine RPM",
        std::vector<std::shared_ptr<obd::SensorDataModel>>{
            std::make_shared<obd::SensorDataModel>(120, "Engine RPM", static_cast<MeasurementUnit>(1), nullptr)});
    const auto rpm = repository.getParameter(Id::PID_ENGINE_RPM);
    ASSERT_TRUE(rpm);
    EXPECT_EQ(rpm->name, "Engine RPM");
    ASSERT_EQ(rpm->sensors.size(), 1u);
    EXPECT_EQ(rpm->sensors[0]->uid, 120);
    EXPECT_EQ(repository.getParameter(Id::PID_ENGINE_RPM), rpm);
    EXPECT_EQ(repository.getParameter(Id::PID_VEHICLE_SPEED), nullptr);
    EXPECT_EQ(repository.getParameter(Id::PID_VEHICLE_SPEED), nullptr);
    EXPECT_EQ(sensors->calls("fetchParameter"), 3);
}

// Passing true reads from the service each time, hence 2 fetches; false then takes the kept
// reading and the count stays.
TEST_F(ParameterRepositoryTest, ReadingsAreDisplayTextsAndARefreshReadsEveryTime)
{
    sensors->setValues(Id::PID_ENGINE_RPM, {test::MakeSensor(120, "850", static_cast<MeasurementUnit>(1))});
    const auto values = repository.getValues(Id::PID_ENGINE_RPM, true);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values[0]->value);
    EXPECT_EQ(values[0]->value->raw, "850");
    EXPECT_EQ(values[0]->value->current, "850 RPM");
    repository.getValues(Id::PID_ENGINE_RPM, true);
    EXPECT_EQ(sensors->calls("fetchValues"), 2);
    EXPECT_EQ(repository.getValues(Id::PID_ENGINE_RPM, false).front()->value->current, "850 RPM");
    EXPECT_EQ(sensors->calls("fetchValues"), 2);
}

// Of the 4 fetches, two are the refreshes of the vehicle speed. The other two come from the engine
// speed, which is asked for even with false, since nothing is kept for it.
TEST_F(ParameterRepositoryTest, AnEmptyReadingIsAFailureThatLeavesTheEarlierOne)
{
    sensors->setValues(Id::PID_VEHICLE_SPEED, {test::MakeSensor(130, "55")});
    const auto first = repository.getValues(Id::PID_VEHICLE_SPEED, true);
    sensors->setValues(Id::PID_VEHICLE_SPEED, {});
    EXPECT_TRUE(repository.getValues(Id::PID_VEHICLE_SPEED, true).empty());
    EXPECT_EQ(repository.getValues(Id::PID_VEHICLE_SPEED, false), first);
    EXPECT_TRUE(repository.getValues(Id::PID_ENGINE_RPM, false).empty());
    EXPECT_TRUE(repository.getValues(Id::PID_ENGINE_RPM, false).empty());
    EXPECT_EQ(sensors->calls("fetchValues"), 4) << "nothing was stored for the empty reads";
}

// The failure is used up by one call, so the last refresh reads normally; it would not return if
// the throw had left a lock held.
TEST_F(ParameterRepositoryTest, AReadingThatThrowsLeavesTheItemAndTheLockFree)
{
    sensors->setValues(Id::PID_VEHICLE_SPEED, {test::MakeSensor(130, "55")});
    const auto first = repository.getValues(Id::PID_VEHICLE_SPEED, true);
    sensors->throwOnce("fetchValues");
    EXPECT_THROW(repository.getValues(Id::PID_VEHICLE_SPEED, true), test::FakeFailure);
    EXPECT_EQ(repository.getValues(Id::PID_VEHICLE_SPEED, false), first);
    EXPECT_EQ(repository.getValues(Id::PID_VEHICLE_SPEED, true).size(), 1u);
}

} // namespace
} // namespace tvn
