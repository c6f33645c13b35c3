// Live data: queued delivery on the GUI thread, and the user's live data over
// the user file.
#include "logcapture.h"
#include "services/account/livedata.h"
#include "services/account/userdao.h"
#include "services/account/userlivedata.h"
#include "waituntil.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;

// Checks that values posted to a LiveData reach its observers on a later turn of the GUI thread's
// event loop, in order, and that UserLiveData turns changes in the user store into such
// deliveries. PostableLiveData makes post callable from a test, and Recorder keeps every value it
// is given with the thread of the call. A test posts, lets the loop run with settle or waitUntil,
// then compares. The user tests share the single UserDao instance, so the stored user is removed
// before and after each.
class PostableLiveData : public LiveData<int> {
public:
    using LiveData<int>::post;
};

// Attaches itself on construction. It holds the data by plain pointer without owning it, so detach
// may be called only while the data still exists.
template <typename T>
class Recorder : public vantrel::Observer<LiveDataObserver<T>> {
public:
    explicit Recorder(LiveData<T>* data)
        : m_data(data)
    {
        this->attachTo(data);
    }
    void onChanged(const std::shared_ptr<T>& value) override
    {
        values.push_back(value);
        threads.push_back(QThread::currentThread());
        // Calling an empty std::function throws, and most tests set none. The value is stored
        // first, so the hook sees it recorded.
        if (onCall)
            onCall();
    }
    void detach() { this->detachFrom(m_data); }

    std::vector<std::shared_ptr<T>> values;
    std::vector<QThread*> threads;
    std::function<void()> onCall;

private:
    LiveData<T>* m_data;
};

TEST(LiveData, DeliversOnALaterTurnOnePassPerValueInOrder)
{
    PostableLiveData data;
    Recorder<int> first(&data);
    Recorder<int> second(&data);
    const auto one = std::make_shared<int>(1);
    data.post(one);
    // The same pointer again: equal values are not merged, and the null posted next is delivered
    // as a value too, which makes three calls.
    data.post(one);
    data.post(nullptr);
    EXPECT_TRUE(first.values.empty()) << "never inside post";
    // value() changes with the delivery, not with the post.
    EXPECT_FALSE(data.value());
    test::settle();
    EXPECT_EQ(first.values, (std::vector<std::shared_ptr<int>>{one, one, nullptr}));
    EXPECT_EQ(second.values, first.values);
    EXPECT_FALSE(data.value());
}

TEST(LiveData, AnObserverAttachedDuringADeliveryIsCalledInThatPass)
{
    PostableLiveData data;
    Recorder<int> first(&data);
    std::unique_ptr<Recorder<int>> late;
    // Runs inside the delivery to the first recorder, so the observer list grows while it is being
    // walked. The check keeps a further call from replacing the late recorder.
    first.onCall = [&] {
        if (!late)
            late = std::make_unique<Recorder<int>>(&data);
    };
    data.post(std::make_shared<int>(7));
    test::settle();
    ASSERT_TRUE(late);
    ASSERT_EQ(late->values.size(), 1u);
    EXPECT_EQ(*late->values[0], 7);
}

TEST(LiveData, AttachingDeliversNothing)
{
    PostableLiveData data;
    data.post(std::make_shared<int>(3));
    test::settle();
    // Attached after the pass for 3 is over, so it gets no call; a late observer has to read
    // value() itself.
    Recorder<int> late(&data);
    test::settle();
    EXPECT_TRUE(late.values.empty());
    ASSERT_TRUE(data.value());
    EXPECT_EQ(*data.value(), 3);
}

TEST(LiveData, ValuesQueuedAtDestructionAreDroppedWithALogLineEach)
{
    // What earlier tests of the program left queued is delivered first, so
    // only this test's two values are counted.
    test::settle();
    // Copied out of the block because the recorder ends with it.
    std::vector<std::shared_ptr<int>> seen;
    {
        auto data = std::make_unique<PostableLiveData>();
        Recorder<int> recorder(data.get());
        data->post(std::make_shared<int>(1));
        data->post(std::make_shared<int>(2));
        // Must come before the reset, as the recorder would otherwise stay attached to destroyed
        // data.
        recorder.detach();
        data.reset();
        seen = recorder.values;
    }
    // Capturing starts once the data is gone: the two queued deliveries run in the settle below,
    // find their context destroyed and log one line each.
    LogCapture log;
    test::settle();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log.count("Context function already out of scope"), 2);
}

TEST(LiveData, APostFromAWorkerArrivesOnTheGuiThread)
{
    PostableLiveData data;
    Recorder<int> recorder(&data);
    std::thread worker([&data] {
        for (int i = 0; i < 50; ++i)
            data.post(std::make_shared<int>(i));
    });
    // All 50 values are queued by now, but none can have arrived, since this thread has not turned
    // its event loop yet.
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.values.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(*recorder.values[i], i);
        EXPECT_EQ(recorder.threads[i], QCoreApplication::instance()->thread());
    }
}

class UserLiveDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory for the user file has to exist before the store can write to it.
        ASSERT_TRUE(
            QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/obdtorvane"));
        UserDao::instance()->remove();
        // Delivers whatever the removal has queued, so that it does not reach the observers of the
        // test.
        test::settle();
    }
    void TearDown() override { UserDao::instance()->remove(); }

    std::shared_ptr<UserDataModel> user = std::make_shared<UserDataModel>("u-1", "ann@example.org", true);
};

TEST_F(UserLiveDataTest, StartsWithTheStoredUserWithoutTellingAnybody)
{
    {
        UserLiveData empty(UserDao::instance());
        EXPECT_FALSE(empty.value());
    }
    ASSERT_TRUE(UserDao::instance()->insert(user));
    // Created after the insert, so the user can only come from the store and not from a
    // notification.
    auto data = std::make_shared<UserLiveData>(UserDao::instance());
    ASSERT_TRUE(data->value());
    EXPECT_EQ(*data->value()->data(), *user) << "before the event loop turns";
    Recorder<UserModel> recorder(data.get());
    test::settle();
    EXPECT_TRUE(recorder.values.empty());
}

TEST_F(UserLiveDataTest, StoreThenRemoveInOneTurnGivesTwoCalls)
{
    auto first = std::make_shared<UserLiveData>(UserDao::instance());
    auto second = std::make_shared<UserLiveData>(UserDao::instance());
    Recorder<UserModel> firstRecorder(first.get());
    Recorder<UserModel> secondRecorder(second.get());
    // Both changes happen before the loop turns. They are not collapsed into the final state: each
    // observer gets the user first and then null.
    ASSERT_TRUE(UserDao::instance()->insert(user));
    UserDao::instance()->remove();
    EXPECT_TRUE(firstRecorder.values.empty()) << "never inside the store's notification";
    test::settle();
    for (const auto* recorder : {&firstRecorder, &secondRecorder}) {
        ASSERT_EQ(recorder->values.size(), 2u);
        ASSERT_TRUE(recorder->values[0]);
        // Compares pointers: both live data pass on the very UserDataModel that was inserted, each
        // wrapped in a separate UserModel.
        EXPECT_EQ(recorder->values[0]->data(), user);
        EXPECT_FALSE(recorder->values[1]);
    }
    EXPECT_NE(firstRecorder.values[0], secondRecorder.values[0]) << "each its own UserModel";
    EXPECT_FALSE(first->value());
    EXPECT_FALSE(second->value());
}

} // namespace
} // namespace torvane
