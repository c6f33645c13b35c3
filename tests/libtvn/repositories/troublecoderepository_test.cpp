// The trouble-code repository over fake services: failed reads are never
// cached, an empty list that was read is, the lamp, the counters per status,
// freeze frames per frame and id, clearing and its race with a reader.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakeservices.h"
#include "obd/framework/dtcreader.h"
#include "tvn/troublecoderepository.h"

namespace tvn {
namespace {

using test::Id;
using Codes = TroubleCodeRepository::Codes;

// Keeps order and duplicates, so one comparison checks content, sequence and count. The pointers
// in the list must not be null.
std::vector<std::string> Names(const Codes& codes)
{
    std::vector<std::string> names;
    for (const auto& code : codes)
        names.push_back(code->code);
    return names;
}

class TroubleCodeRepositoryTest : public ::testing::Test {
protected:
    // The repository takes the connection into account when it reports success: an unsupported
    // counter is a successful read only while connected. Tests about the services therefore start
    // connected.
    TroubleCodeRepositoryTest() { connection->setConnected(true); }

    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeTroubleCodeService> codes = std::make_shared<test::FakeTroubleCodeService>();
    std::shared_ptr<test::FakeSensorService> sensors = std::make_shared<test::FakeSensorService>();
    // Declared last, so it is built after the three services it is given and destroyed before the
    // fixture lets go of them.
    TroubleCodeRepository repository{connection, codes, sensors};
};

// Ties a list type to the name under which the fake counts its request; the same string also gives
// the test its name.
struct ListCase {
    TroubleCodeType type;
    const char* fetch;
};

// The plain fixture stays free of parameters because the TEST_F tests use it too; the parameter
// comes in through the second base.
class TroubleCodeListTest : public TroubleCodeRepositoryTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TroubleCodeListTest, AFailedReadIsNotCachedAndReportsFalse)
{
    codes->codesRead = false;
    // Seeded with the opposite of the expected result, as in the other tests here, so an ok that
    // was never written fails the check.
    bool ok = true;
    EXPECT_TRUE(repository.getTroubleCodes(GetParam().type, false, &ok).empty());
    EXPECT_FALSE(ok) << "a timed-out read must not show as no codes";
    // All three lists get the same code, so the body need not know which of them the parameter
    // reads.
    codes->change([](auto& fake) {
        fake.codesRead = true;
        fake.confirmed = fake.pending = fake.permanent = {test::MakeCode("P0133")};
    });
    EXPECT_EQ(Names(repository.getTroubleCodes(GetParam().type, false, &ok)), std::vector<std::string>{"P0133"});
    EXPECT_TRUE(ok);
    // The failed read and the successful one after it. A cached failure would have answered the
    // second call and left the count at 1.
    EXPECT_EQ(codes->calls(GetParam().fetch), 2);
}

TEST_P(TroubleCodeListTest, AnEmptyListThatWasReadIsCached)
{
    bool ok = false;
    EXPECT_TRUE(repository.getTroubleCodes(GetParam().type, false, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(repository.getTroubleCodes(GetParam().type, false, &ok).empty());
    EXPECT_TRUE(ok);
    // The second call reports ok without a request, so the repository has to remember that the
    // list was read; emptiness alone cannot tell it.
    EXPECT_EQ(codes->calls(GetParam().fetch), 1);
    EXPECT_EQ(codes->totalCalls(), 1) << "only the asked list is read";
}

// The codes read before are no longer what the car holds once a refresh
// failed: the next call asks the car again, and fails as well.
TEST_P(TroubleCodeListTest, AFailedRefreshLeavesNoEarlierCodes)
{
    codes->confirmed = codes->pending = codes->permanent = {test::MakeCode("P0300")};
    ASSERT_EQ(Names(repository.getTroubleCodes(GetParam().type, false)), std::vector<std::string>{"P0300"});
    codes->change([](auto& fake) { fake.codesRead = false; });
    bool ok = true;
    EXPECT_TRUE(repository.getTroubleCodes(GetParam().type, true, &ok).empty());
    EXPECT_FALSE(ok);
    // The failed refresh has left ok false, so it is set back to true to prove that the next call
    // writes it again.
    ok = true;
    EXPECT_TRUE(repository.getTroubleCodes(GetParam().type, false, &ok).empty());
    EXPECT_FALSE(ok);
    // The first read, the failed refresh and the plain read after it. The last one has to reach
    // the service, since the failure dropped P0300 from the cache.
    EXPECT_EQ(codes->calls(GetParam().fetch), 3);
}

// The generator skips the five letters of "fetch", so "fetchPendingCodes" names its test
// PendingCodes.
INSTANTIATE_TEST_SUITE_P(Lists, TroubleCodeListTest,
                         ::testing::Values(ListCase{TroubleCodeType::Confirmed, "fetchConfirmedCodes"},
                                           ListCase{TroubleCodeType::Pending, "fetchPendingCodes"},
                                           ListCase{TroubleCodeType::Permanent, "fetchPermanentCodes"}),
                         [](const auto& info) { return std::string(info.param.fetch + 5); });

TEST_F(TroubleCodeRepositoryTest, AnUnknownListTypeSendsNothing)
{
    bool ok = true;
    // The value 3 is none of the three list types. Refresh is on, so the missing request cannot be
    // put down to a cached answer.
    EXPECT_TRUE(repository.getTroubleCodes(static_cast<TroubleCodeType>(3), true, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(codes->totalCalls(), 0);
}

TEST_F(TroubleCodeRepositoryTest, TheLampStateTable)
{
    // One call of the getter: what the library would answer at that moment, the call's refresh
    // flag, and the expected state, ok and request count so far.
    struct Step {
        std::shared_ptr<obd::ITroubleCodeService::MilStatus> library;
        bool refresh;
        std::shared_ptr<MilStatus> expected;
        bool ok;
        int requests;
    };
    using Lib = obd::ITroubleCodeService::MilStatus;
    auto lib = [](int value) { return std::make_shared<Lib>(static_cast<Lib>(value)); };
    auto mil = [](MilStatus status) { return std::make_shared<MilStatus>(status); };
    // The steps share one repository and build on each other, so their order matters. In the
    // fourth the library already says on while Off is expected, which shows that the cache
    // answered.
    const std::vector<Step> steps = {
        {nullptr, false, nullptr, false, 1},           // nothing read: empty, not kept
        {nullptr, false, nullptr, false, 2},           // ... so asked again
        {lib(0), false, mil(MilStatus::Off), true, 3}, // 0 is off
        {lib(1), false, mil(MilStatus::Off), true, 3}, // cached
        {lib(1), true, mil(MilStatus::On), true, 4},   // non-zero is on (the library's type holds 0 and 1 only)
        {nullptr, true, mil(MilStatus::On), false, 5}, // a failed refresh gives the earlier state
        {nullptr, false, mil(MilStatus::On), true, 5}, // which is still cached
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        codes->change([&](auto& fake) { fake.mil = step.library; });
        // The opposite of what the step expects, so the getter must write ok in each step, also
        // when it answers from the cache.
        bool ok = !step.ok;
        const auto status = repository.getMilStatus(step.refresh, &ok);
        // Compares only whether there is a state, and stops the test on a mismatch, because the
        // next check dereferences both pointers.
        ASSERT_EQ(static_cast<bool>(status), static_cast<bool>(step.expected)) << "step " << i;
        if (status) {
            EXPECT_EQ(*status, *step.expected) << "step " << i;
        }
        EXPECT_EQ(ok, step.ok) << "step " << i;
        // The count runs on over the whole table: 1, 2, 3, 3, 4, 5, 5. It stands still in the two
        // steps that the cache answers.
        EXPECT_EQ(codes->calls("fetchMilStatus"), step.requests) << "step " << i;
    }
}

TEST_F(TroubleCodeRepositoryTest, DistanceAndRunTimePickTheirPidByLampStatus)
{
    struct Case {
        bool distance;
        MilStatus status;
        Id pid;
    };
    // A status of 5 is neither On nor Off and must take the same PID as Off, for the distance and
    // for the run time.
    const std::vector<Case> cases = {
        {true, MilStatus::On, Id::PID_MIL_DISTANCE},
        {true, MilStatus::Off, Id::PID_DISTANCE_TRAVELED},
        {true, static_cast<MilStatus>(5), Id::PID_DISTANCE_TRAVELED},
        {false, MilStatus::On, Id::PID_ENGINE_RUNTIME_MIL},
        {false, MilStatus::Off, Id::PID_ENGINE_RUNTIME_DTC},
        {false, static_cast<MilStatus>(5), Id::PID_ENGINE_RUNTIME_DTC},
    };
    for (const auto& c : cases) {
        // Gives each PID a sensor uid of its own, so the result shows which PID was asked: 0x21 is
        // 33 and gives 330, 0x31 is 49 and gives 490.
        const int uid = static_cast<int>(c.pid) * 10;
        sensors->supported[c.pid] = true;
        sensors->setValues(c.pid, {test::MakeSensor(uid, "125")});
        bool ok = false;
        const auto sensor = c.distance ? repository.getDistanceSince(c.status, true, &ok)
                                       : repository.getRuntimeSince(c.status, true, &ok);
        // Must stop the test on null, since the next line reads through the pointer.
        ASSERT_TRUE(sensor) << "pid " << c.pid;
        EXPECT_EQ(sensor->uid, uid);
        EXPECT_TRUE(ok);
    }
    // Each PID is kept apart: switching the status does not answer the other counter.
    EXPECT_EQ(repository.getDistanceSince(MilStatus::On, false)->uid, 0x21 * 10);
    EXPECT_EQ(repository.getDistanceSince(MilStatus::Off, false)->uid, 0x31 * 10);
    // The raw reading "125" counts minutes: 125 is 2 times 60 plus 5, shown as hours and minutes.
    EXPECT_EQ(repository.getRuntimeSince(MilStatus::On, false)->value->current, "2 hrs 5 min");
}

TEST_F(TroubleCodeRepositoryTest, ACounterOfAnUnsupportedPidSendsNoValueRequest)
{
    bool ok = false;
    // The fake lists no supported PID yet, so the repository can answer without asking for a
    // value.
    EXPECT_EQ(repository.getDistanceSince(MilStatus::On, false, &ok), nullptr);
    EXPECT_TRUE(ok) << "the ECU does not report it: no failure";
    EXPECT_EQ(sensors->calls("fetchValues"), 0);
    // No values are set for this PID, so the value request comes back with nothing. Null now goes
    // with ok false, where the unsupported PID gave null with ok true.
    sensors->supported[Id::PID_MIL_DISTANCE] = true; // supported, but the read fails
    EXPECT_EQ(repository.getDistanceSince(MilStatus::On, false, &ok), nullptr);
    EXPECT_FALSE(ok);
    connection->setConnected(false);
    // Back to an unsupported PID as in the first call, with only the connection different: the
    // same null now counts as a failed read.
    sensors->supported.clear();
    EXPECT_EQ(repository.getDistanceSince(MilStatus::On, false, &ok), nullptr);
    EXPECT_FALSE(ok) << "without a connection nothing was read";
}

TEST_F(TroubleCodeRepositoryTest, FreezeFramesAreKeptPerFrameAndId)
{
    // Builds a parameter with one sensor whose raw text is the given number, so two frames can be
    // told apart by their reading.
    auto parameter = [](int value) {
        return std::make_shared<obd::ParameterDataModel>(
            Id::PID_ENGINE_RPM, "Engine RPM",
            std::vector<std::shared_ptr<obd::SensorDataModel>>{test::MakeSensor(120, std::to_string(value))});
    };
    // The same PID is stored under frames 0 and 1. A cache keyed by the PID alone would give frame
    // 0's 1000 for frame 1 as well.
    codes->frameParameters[{0, Id::PID_ENGINE_RPM}] = parameter(1000);
    codes->frameParameters[{1, Id::PID_ENGINE_RPM}] = parameter(2000);
    codes->framePids[0] = {Id::PID_ENGINE_RPM};
    codes->frameCodes[0] = test::MakeCode("P0300");

    const auto frame0 = repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false);
    const auto frame1 = repository.getFreezeFrameParameter(1, Id::PID_ENGINE_RPM, false);
    ASSERT_TRUE(frame0 && frame1);
    EXPECT_EQ(frame0->sensors[0]->value->raw, "1000");
    EXPECT_EQ(frame1->sensors[0]->value->raw, "2000");
    // Compares pointers, not readings: the very object from the first call must come back, which
    // together with the count of 2 shows a cached answer.
    EXPECT_EQ(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false), frame0);
    EXPECT_EQ(codes->calls("fetchFreezeFrameParameter"), 2);

    // A refresh that gets nothing leaves nothing of the earlier list: the
    // next call asks the car again. An empty answer is never kept.
    EXPECT_FALSE(repository.getFreezeFramePids(0, false).empty());
    codes->change([](auto& fake) { fake.framePids.clear(); });
    EXPECT_TRUE(repository.getFreezeFramePids(0, true).empty());
    EXPECT_TRUE(repository.getFreezeFramePids(0, false).empty());
    EXPECT_TRUE(repository.getFreezeFramePids(1, false).empty());
    EXPECT_TRUE(repository.getFreezeFramePids(1, false).empty());
    // Frame 0 is asked three times: the first read, the refresh and the call after it. Frame 1 is
    // asked twice, as its empty answer is not kept.
    EXPECT_EQ(codes->calls("fetchFreezeFramePids"), 5);

    // So does a refresh of a value the car no longer gives.
    codes->change([](auto& fake) { fake.frameParameters.clear(); });
    EXPECT_EQ(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, true), nullptr);
    EXPECT_EQ(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false), nullptr);
    // Two requests from the first part and two more here, for the refresh that found nothing and
    // for the plain call after it.
    EXPECT_EQ(codes->calls("fetchFreezeFrameParameter"), 4);
}

TEST_F(TroubleCodeRepositoryTest, TheFreezeFrameCodeTellsNoCodeFromAFailedRead)
{
    bool ok = false;
    // The fake has no code for frame 0 but the read works, so null comes with ok true and the
    // caller can show that there is no code.
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false, &ok), nullptr);
    EXPECT_TRUE(ok) << "read, and no code stored the frame";
    codes->change([](auto& fake) { fake.frameCodeRead = false; });
    // No refresh is asked for, yet the failure shows at once. The earlier "no code" was therefore
    // not cached, or ok would have stayed true.
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false, &ok), nullptr);
    EXPECT_FALSE(ok);
    codes->change([](auto& fake) {
        fake.frameCodeRead = true;
        fake.frameCodes[0] = test::MakeCode("P0171");
    });
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false, &ok)->code, "P0171");
    // A refresh that failed leaves no earlier code to be taken for the
    // current one: the next call asks the car again and fails as well.
    codes->change([](auto& fake) { fake.frameCodeRead = false; });
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, true, &ok), nullptr);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false, &ok), nullptr);
    EXPECT_FALSE(ok);
    codes->change([](auto& fake) { fake.frameCodeRead = true; });
    // The fake kept its P0171 through the failed reads, so one working read brings the code back
    // without a refresh.
    EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false, &ok)->code, "P0171");
    EXPECT_TRUE(ok);
}

// A frame's value that could not be read is never kept, and comes back
// described (the live-data description of its PID, no reading) so that the
// page can name it; a refresh that fails forgets the value read before.
TEST_F(TroubleCodeRepositoryTest, AFreezeFrameValueTellsAFailedReadFromNoValue)
{
    // The sensor has its uid and name but a null reading. This is the form in which a failed read
    // has to come back.
    const auto described = std::make_shared<obd::ParameterDataModel>(
        Id::PID_ENGINE_RPM, "Engine RPM",
        std::vector<std::shared_ptr<obd::SensorDataModel>>{std::make_shared<obd::SensorDataModel>(
            120, "Engine RPM", static_cast<MeasurementUnit>(0), std::shared_ptr<obd::SensorDataModel::Numeric>())});
    // The description comes from the sensor service, while the frame's reading comes from the
    // trouble-code service. A failure of the second leaves the first able to name the value.
    sensors->parameters[Id::PID_ENGINE_RPM] = described;
    codes->frameParameters[{0, Id::PID_ENGINE_RPM}] = std::make_shared<obd::ParameterDataModel>(
        Id::PID_ENGINE_RPM, "Engine RPM",
        std::vector<std::shared_ptr<obd::SensorDataModel>>{test::MakeSensor(120, "1726")});

    // No parameter for the id, and no failure: nothing, read.
    bool ok = false;
    // Another PID than the one set up above, so the fake has nothing stored for it; null with ok
    // true means that the frame holds no such value.
    EXPECT_EQ(repository.getFreezeFrameParameter(0, Id::PID_VEHICLE_SPEED, false, &ok), nullptr);
    EXPECT_TRUE(ok);

    codes->change([](auto& fake) { fake.frameParameterRead = false; });
    for (bool refresh : {false, true, false}) {
        ok = true;
        const auto failed = repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, refresh, &ok);
        EXPECT_FALSE(ok);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->pid, Id::PID_ENGINE_RPM);
        EXPECT_EQ(failed->name, "Engine RPM");
        ASSERT_EQ(failed->sensors.size(), 1u);
        EXPECT_FALSE(failed->sensors[0]->value);
    }
    // One request for the vehicle speed and three from the loop. A cached failure would have made
    // it fewer.
    EXPECT_EQ(codes->calls("fetchFreezeFrameParameter"), 4);

    codes->change([](auto& fake) { fake.frameParameterRead = true; });
    const auto read = repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false, &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(read && read->sensors[0]->value);
    EXPECT_EQ(read->sensors[0]->value->raw, "1726");
    // The successful value is kept: the same object comes back and the count stays at 5, one more
    // than after the loop.
    EXPECT_EQ(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false, &ok), read);
    EXPECT_EQ(codes->calls("fetchFreezeFrameParameter"), 5);

    codes->change([](auto& fake) { fake.frameParameterRead = false; });
    // The failed refresh returns the description without a reading, not the 1726 read before. The
    // result is dereferenced unchecked, so a null here would crash the test.
    EXPECT_FALSE(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, true, &ok)->sensors[0]->value);
    EXPECT_FALSE(ok);
    // A plain call after the failed refresh still gives no reading, so the refresh has removed the
    // cached 1726 and not just hidden it for one call.
    EXPECT_FALSE(repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false, &ok)->sensors[0]->value);
    EXPECT_FALSE(ok) << "the value read before is no longer what the frame holds";
}

// The library lists a code once per make the database describes it for; the
// pages get it once, with the car's make's text where there is one.
TEST_F(TroubleCodeRepositoryTest, ACodeIsOneRecordWithTheTextOfTheCarsMake)
{
    const auto all = [](const std::string& code) { return obd::DtcReader::getTroubleCodes(code); };
    codes->change([&](auto& fake) {
        // P0300 is put in twice, and each code may bring several records. The result must hold
        // each code once, at the place of its first appearance: P0300, P0171, P1500.
        for (const char* code : {"P0300", "P0171", "P0300", "P1500"}) {
            const auto records = all(code);
            fake.confirmed.insert(fake.confirmed.end(), records.begin(), records.end());
        }
        fake.frameCodes[0] = all("P0300").front();
    });
    using M = obd::Manufacturer;
    // The makes are listed in the order P0300, P0171, P1500. A code takes the car's make where a
    // record for it exists, else the generic one, else "Unknown": for Audi, P1500 has neither of
    // the first two.
    const struct {
        M::AutoManufacturer make;
        std::vector<std::string> makes;
    } cases[] = {
        {M::Generic, {"Generic", "Generic", "Unknown"}},
        {M::Volkswagen, {"Generic", "Generic", "Volkswagen"}},
        {M::Audi, {"Audi", "Audi", "Unknown"}},
        {M::Buick, {"Generic", "Buick", "Buick"}},
    };
    EXPECT_EQ(repository.vehicleMake(), M::Generic);
    for (const auto& c : cases) {
        SCOPED_TRACE(M::manufacturerToString(c.make));
        // Changes the make while the list may already be cached. From the second round on, the
        // same cached records must give a different choice.
        repository.setVehicleMake(c.make);
        EXPECT_EQ(repository.vehicleMake(), c.make);
        bool ok = false;
        const Codes listed = repository.getConfirmedCodes(false, &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(Names(listed), (std::vector<std::string>{"P0300", "P0171", "P1500"}));
        std::vector<std::string> makes;
        for (const auto& code : listed)
            makes.push_back(code->manufacturer);
        EXPECT_EQ(makes, c.makes);
        // Of the four makes only Buick and Volkswagen have a text of their own for P1500, the last
        // code in the list; the other two must get the placeholder text instead of another make's.
        EXPECT_EQ(listed.back()->description, c.make == M::Buick || c.make == M::Volkswagen
                                                  ? obd::DtcReader::getTroubleCode("P1500", c.make)->description
                                                  : "Unknown Trouble Code");
        // The frame's code alike.
        EXPECT_EQ(repository.getFreezeFrameTroubleCode(0, false)->manufacturer, c.make == M::Audi ? "Audi" : "Generic");
    }
    EXPECT_EQ(codes->calls("fetchConfirmedCodes"), 1) << "the make is chosen from the cached list";
}

TEST_F(TroubleCodeRepositoryTest, ClearingEmptiesEveryItemWhateverItsOutcome)
{
    // Both outcomes run through the same body, because a reset that reports failure must empty the
    // cache just as a successful one does.
    for (bool result : {true, false}) {
        codes->change([&](auto& fake) {
            fake.resetResult = result;
            fake.confirmed = {test::MakeCode("P0133")};
            fake.mil = std::make_shared<obd::ITroubleCodeService::MilStatus>(obd::ITroubleCodeService::On);
            fake.framePids[0] = {Id::PID_ENGINE_RPM};
            fake.frameCodes[0] = test::MakeCode("P0133");
            fake.frameParameters[{0, Id::PID_ENGINE_RPM}] = std::make_shared<obd::ParameterDataModel>(
                Id::PID_ENGINE_RPM, "Engine RPM", std::vector<std::shared_ptr<obd::SensorDataModel>>{});
        });
        sensors->supported[Id::PID_MIL_DISTANCE] = true;
        sensors->setValues(Id::PID_MIL_DISTANCE, {test::MakeSensor(0x21 * 10, "12")});
        // Reads eight items: three code lists, the lamp, the frame's PIDs, its code, one frame
        // value and one distance counter. A new cached item belongs here, and the 8 below must
        // then grow with it.
        auto readAll = [&] {
            repository.getConfirmedCodes(false);
            repository.getPendingCodes(false);
            repository.getPermanentCodes(false);
            repository.getMilStatus(false);
            repository.getFreezeFramePids(0, false);
            repository.getFreezeFrameTroubleCode(0, false);
            repository.getFreezeFrameParameter(0, Id::PID_ENGINE_RPM, false);
            repository.getDistanceSince(MilStatus::On, false);
        };
        readAll();
        // Taken after the first round has filled the cache. The distance counter is read through
        // the sensor service, so its value requests are added to those of the trouble-code
        // service.
        const int before = codes->totalCalls() + sensors->calls("fetchValues");
        EXPECT_EQ(repository.resetTroubleCodes(), result);
        readAll();
        // One request for the reset itself and eight for the items read again. An item that
        // survived the clearing would make the sum smaller.
        EXPECT_EQ(codes->totalCalls() + sensors->calls("fetchValues"), before + 1 + 8)
            << "every item asks again (result " << result << ")";
        // Empties the cache for the second outcome, so that its first readAll fetches the items
        // anew instead of finding those of the first.
        repository.clearCache();
    }
}

TEST_F(TroubleCodeRepositoryTest, AReaderDuringTheClearingLeavesNoPreClearCodesBehind)
{
    codes->confirmed = {test::MakeCode("P0133")};
    // Holds the reset inside its library call. The read below must get through meanwhile, so the
    // repository cannot keep its lock across the reset request, or this test would hang.
    codes->gate("resetCodes").close();
    std::thread clearing([&] { EXPECT_TRUE(repository.resetTroubleCodes()); });
    codes->gate("resetCodes").waitEntered();
    // The clearing request is under way: a page reads the codes, which the
    // vehicle still holds.
    EXPECT_EQ(Names(repository.getConfirmedCodes(false)), std::vector<std::string>{"P0133"});
    // From here on the fake vehicle has no codes, while the repository may still hold the P0133
    // that was read during the reset.
    codes->change([](auto& fake) { fake.confirmed.clear(); });
    codes->gate("resetCodes").open();
    clearing.join();
    bool ok = false;
    // A plain call must find the list empty. Emptying the cache only before the reset request
    // would leave P0133 in it, so it has to be emptied after the request as well.
    EXPECT_TRUE(repository.getConfirmedCodes(false, &ok).empty());
    EXPECT_TRUE(ok);
    // The read during the reset and the one after it. A count of 1 would mean that the older
    // answer had survived.
    EXPECT_EQ(codes->calls("fetchConfirmedCodes"), 2);
}

TEST_F(TroubleCodeRepositoryTest, TheWholeTableIsNeitherCachedNorLocked)
{
    const auto all = repository.getAllTroubleCodes();
    // The expected size is taken from the library's own table, so the test keeps holding when
    // codes are added there; the check below it rules out two empty tables that merely agree.
    EXPECT_EQ(all.size(), obd::DtcReader::getTroubleCodes().size());
    EXPECT_FALSE(all.empty());
    // The table comes from the library's built-in data, so no request goes to the vehicle.
    EXPECT_EQ(codes->totalCalls(), 0);
}

} // namespace
} // namespace tvn
