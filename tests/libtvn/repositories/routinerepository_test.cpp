// The routine repository over a fake routine service: the list sorted by id,
// merged answers, activations kept under the caller's id, an activation that
// does not wait for a reader of the list, and an answer that comes after the
// cache was emptied (another ECU, another connection) is not kept.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "fakeservices.h"
#include "tvn/routinerepository.h"

namespace tvn {
namespace {

std::vector<int> Ids(const RoutineRepository::Routines& routines)
{
    std::vector<int> ids;
    for (const auto& routine : routines)
        ids.push_back(routine->id);
    return ids;
}

class RoutineRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeRoutineService> routines = std::make_shared<test::FakeRoutineService>();
    RoutineRepository repository{connection, routines};
};

TEST_F(RoutineRepositoryTest, TheListIsSortedByIdWhateverTheServicesOrder)
{
    routines->routines = {test::MakeRoutine(3), test::MakeRoutine(1), test::MakeRoutine(2)};
    EXPECT_EQ(Ids(repository.getTestRoutines(false)), (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineRepositoryTest, ARefreshMergesAndKeepsRoutinesThatTheAnswerLacks)
{
    const auto one = test::MakeRoutine(1);
    routines->routines = {one, test::MakeRoutine(2)};
    repository.getTestRoutines(false);
    const auto newTwo = test::MakeRoutine(2, 0);
    routines->routines = {newTwo};
    const auto list = repository.getTestRoutines(true);
    ASSERT_EQ(Ids(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list[0], one);
    EXPECT_EQ(list[1], newTwo);
}

TEST_F(RoutineRepositoryTest, AnEmptyAnswerLeavesTheListEmptyAndItIsAskedForAgain)
{
    EXPECT_TRUE(repository.getTestRoutines(false).empty());
    EXPECT_TRUE(repository.getTestRoutines(false).empty());
    EXPECT_EQ(routines->calls("fetchTestRoutines"), 2);
}

TEST_F(RoutineRepositoryTest, AnActivationIsKeptUnderTheCallersIdAndTheNextListSendsNothing)
{
    routines->routines = {test::MakeRoutine(1)};
    repository.getTestRoutines(false);
    const auto result = test::MakeRoutine(2, 0);
    routines->activations[2] = result;
    EXPECT_EQ(repository.activateTestRoutine(2), result);
    const auto list = repository.getTestRoutines(false);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list[1], result);
    EXPECT_EQ(routines->calls("fetchTestRoutines"), 1);

    EXPECT_EQ(repository.activateTestRoutine(1), nullptr) << "no routine was run";
    EXPECT_EQ(Ids(repository.getTestRoutines(false)), (std::vector<int>{1, 2}));
}

TEST_F(RoutineRepositoryTest, AnActivationOfANewIdOnAnEmptyCacheFillsIt)
{
    routines->activations[3] = test::MakeRoutine(3, 1);
    repository.activateTestRoutine(3);
    EXPECT_EQ(Ids(repository.getTestRoutines(false)), (std::vector<int>{3}));
    EXPECT_EQ(routines->calls("fetchTestRoutines"), 0);
}

TEST_F(RoutineRepositoryTest, AnActivationDoesNotWaitForABlockedListRead)
{
    routines->routines = {test::MakeRoutine(1)};
    routines->activations[2] = test::MakeRoutine(2, 0);
    routines->gate("fetchTestRoutines").close();
    routines->gate("activateTestRoutine").close();
    std::thread reader([&] { repository.getTestRoutines(false); });
    routines->gate("fetchTestRoutines").waitEntered();
    // The list read holds the lock across its request; the routine's request
    // reaches the library beside it.
    std::thread activation([&] { EXPECT_TRUE(repository.activateTestRoutine(2)); });
    routines->gate("activateTestRoutine").waitEntered();
    routines->gate("fetchTestRoutines").open();
    routines->gate("activateTestRoutine").open();
    reader.join();
    activation.join();
    EXPECT_EQ(Ids(repository.getTestRoutines(false)), (std::vector<int>{1, 2}));
}

TEST_F(RoutineRepositoryTest, AnAnswerThatOutlivesItsCacheIsNotKept)
{
    // The cache is emptied while the routine's request is under way: the
    // answer belongs to what was current when it started, not to what is now.
    using Empty = void (*)(RoutineRepository&, test::FakeConnectionService&);
    const std::pair<const char*, Empty> cases[] = {
        {"ECU change", [](RoutineRepository&, test::FakeConnectionService& c) { c.changeEcu(); }},
        {"connection closed", [](RoutineRepository&, test::FakeConnectionService& c) { c.close(); }},
        {"connection opened", [](RoutineRepository&, test::FakeConnectionService& c) { c.open(); }},
        {"cache cleared", [](RoutineRepository& r, test::FakeConnectionService&) { r.clearCache(); }},
    };
    for (const auto& [name, empty] : cases) {
        SCOPED_TRACE(name);
        auto connection = std::make_shared<test::FakeConnectionService>();
        auto service = std::make_shared<test::FakeRoutineService>();
        RoutineRepository repository{connection, service};
        service->routines = {test::MakeRoutine(1)};
        repository.getTestRoutines(false);
        service->activations[1] = test::MakeRoutine(1, 0);
        service->gate("activateTestRoutine").close();
        std::thread activation([&] { EXPECT_TRUE(repository.activateTestRoutine(1)) << "the caller has its answer"; });
        service->gate("activateTestRoutine").waitEntered();
        empty(repository, *connection);
        service->gate("activateTestRoutine").open();
        activation.join();

        // The next ECU's list is read from it, and holds none of the old answers.
        service->routines = {test::MakeRoutine(4)};
        EXPECT_EQ(Ids(repository.getTestRoutines(false)), (std::vector<int>{4}));
        EXPECT_EQ(service->calls("fetchTestRoutines"), 2);
    }
}

} // namespace
} // namespace tvn
