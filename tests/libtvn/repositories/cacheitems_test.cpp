// The four kinds of cache item, one typed table: what a second call, a
// refresh, an empty, unkept or failed answer, a clear, two threads at once
// and a fetch that throws do to each kind.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fakeservices.h"
#include "tvn/cachedflag.h"
#include "tvn/cachedlist.h"
#include "tvn/cachedrecord.h"
#include "tvn/keyedcache.h"

namespace tvn {
namespace {

// Each kind: how an answer numbered n looks (0 is the empty answer), how a
// getter calls the item, and whether an empty answer that was read is kept.
struct ListKind {
    using Cache = CachedList<std::shared_ptr<int>>;
    using Value = std::vector<std::shared_ptr<int>>;
    // Answer 0 is the empty list; other numbers give one record holding that number.
    static Value answer(int n) { return n ? Value{std::make_shared<int>(n)} : Value{}; }
    // Compares the number and not the pointer, and checks the size first so that an empty list is
    // never indexed.
    static bool holds(const Value& v, int n) { return n ? v.size() == 1 && *v[0] == n : v.empty(); }
    template <typename F>
    static Value get(Cache& cache, bool refresh, F fetch, bool* ok = nullptr)
    {
        return cache.get(refresh, fetch, ok);
    }
    static constexpr bool keepsEmpty = true;
};

// A null pointer is this kind's empty answer, so the pointer is tested before it is dereferenced.
struct RecordKind {
    using Cache = CachedRecord<int>;
    using Value = std::shared_ptr<int>;
    static Value answer(int n) { return n ? std::make_shared<int>(n) : nullptr; }
    static bool holds(const Value& v, int n) { return n ? v && *v == n : !v; }
    template <typename F>
    static Value get(Cache& cache, bool refresh, F fetch, bool* ok = nullptr)
    {
        return cache.get(refresh, fetch, ok);
    }
    static constexpr bool keepsEmpty = true;
};

// With two values, answers can coincide: 1 and 3 are both true, 0 and 2 both false. Tests that
// must see a change therefore go from 1 to 2.
struct FlagKind {
    using Cache = CachedFlag;
    using Value = bool;
    // Only two values: odd numbers are true.
    static Value answer(int n) { return n % 2 != 0; }
    static bool holds(const Value& v, int n) { return v == answer(n); }
    template <typename F>
    static Value get(Cache& cache, bool refresh, F fetch, bool* ok = nullptr)
    {
        return cache.get(refresh, fetch, ok);
    }
    static constexpr bool keepsEmpty = true;
};

// Uses the fixed key 7 in each call, so that the shared tests can treat a keyed cache like a
// single item.
struct KeyedKind {
    using Cache = KeyedCache<int, std::shared_ptr<int>>;
    using Value = std::shared_ptr<int>;
    static Value answer(int n) { return n ? std::make_shared<int>(n) : nullptr; }
    static bool holds(const Value& v, int n) { return n ? v && *v == n : !v; }
    template <typename F>
    static Value get(Cache& cache, bool refresh, F fetch, bool* ok = nullptr)
    {
        return cache.get(7, refresh, fetch, ok);
    }
    static constexpr bool keepsEmpty = false;
};

// Holds one cache, the number of the next answer and a count of fetches. Most tests prove what the
// cache did by that count, as equal values alone would not show whether a request was made.
template <typename Kind>
class CacheItemTest : public ::testing::Test {
protected:
    using Value = typename Kind::Value;

    // A fetch that answers `next` and counts its calls.
    auto fetch(FetchOutcome outcome = FetchOutcome::Read)
    {
        // The lambda reads the next answer when the cache calls it, not when it is made, and a
        // call served from the cache leaves the count alone.
        return [this, outcome] {
            ++fetches;
            return Fetched<Value>{Kind::answer(next), outcome};
        };
    }
    Value get(bool refresh, FetchOutcome outcome = FetchOutcome::Read, bool* ok = nullptr)
    {
        return Kind::get(cache, refresh, fetch(outcome), ok);
    }

    typename Kind::Cache cache;
    // Atomic because the fetch in the two-thread test counts from a worker thread.
    std::atomic<int> fetches{0};
    int next = 1;
};

using Kinds = ::testing::Types<ListKind, RecordKind, FlagKind, KeyedKind>;
TYPED_TEST_SUITE(CacheItemTest, Kinds);

TYPED_TEST(CacheItemTest, ASecondCallWithoutRefreshAsksNothingAndGivesTheSameRecords)
{
    const auto first = this->get(false);
    // For a flag, 3 looks just like 1, so the count below is what proves that nothing was asked.
    this->next = 3;
    bool ok = false;
    const auto second = this->get(false, FetchOutcome::Read, &ok);
    EXPECT_EQ(this->fetches, 1);
    EXPECT_EQ(first, second); // the same shared records, not copies
    EXPECT_TRUE(ok);
}

TYPED_TEST(CacheItemTest, RefreshAsksAgainAndReplaces)
{
    this->get(false);
    this->next = 2;
    const auto refreshed = this->get(true);
    // The call without refresh must return what the refresh stored, at no further fetch: two in
    // all.
    EXPECT_EQ(refreshed, this->get(false));
    EXPECT_EQ(this->fetches, 2);
    EXPECT_TRUE(TypeParam::holds(refreshed, 2)) << "a refresh must hand out the new answer";
}

TYPED_TEST(CacheItemTest, AnEmptyAnswerThatWasReadIsKeptExceptByAKeyedItem)
{
    this->next = 0;
    this->get(false);
    this->get(false);
    // A kept empty answer serves the second call, so one fetch is enough. The keyed item does not
    // store it and asks twice.
    EXPECT_EQ(this->fetches, TypeParam::keepsEmpty ? 1 : 2);
}

TYPED_TEST(CacheItemTest, AFailedReadIsNeverStoredAndReportsFalse)
{
    bool ok = true;
    const auto failed = this->get(false, FetchOutcome::Failed, &ok);
    EXPECT_FALSE(ok);
    // The caller still receives the answer of the failed read, so the flag is needed to tell it
    // from a good one.
    EXPECT_TRUE(TypeParam::holds(failed, 1)) << "the failed answer is handed back as it came";
    this->get(false, FetchOutcome::Read, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(this->fetches, 2);
}

TYPED_TEST(CacheItemTest, AnUnkeptAnswerIsAskedForAgainWithoutAFailure)
{
    // Unkept lies between the other outcomes: the flag says success, yet nothing is stored, so the
    // second call fetches again.
    bool ok = false;
    this->get(false, FetchOutcome::Unkept, &ok);
    EXPECT_TRUE(ok);
    this->get(false, FetchOutcome::Unkept, &ok);
    EXPECT_EQ(this->fetches, 2);
}

TYPED_TEST(CacheItemTest, AFailedRefreshKeepsTheEarlierAnswer)
{
    this->get(false);
    this->next = 2;
    // The failed refresh fetched 2, but the last call must still find 1 without a third fetch.
    this->get(true, FetchOutcome::Failed);
    EXPECT_TRUE(TypeParam::holds(this->get(false), 1));
    EXPECT_EQ(this->fetches, 2);
}

TYPED_TEST(CacheItemTest, ClearForcesANewRequest)
{
    this->cache.clear(); // clearing an empty item changes nothing
    this->get(false);
    this->cache.clear();
    this->get(false);
    EXPECT_EQ(this->fetches, 2);
}

TYPED_TEST(CacheItemTest, AFetchThatThrowsLeavesTheItemAsItWasAndTheMutexFree)
{
    this->get(false);
    auto throwing = [this]() -> Fetched<typename TypeParam::Value> {
        ++this->fetches;
        throw test::FakeFailure();
    };
    // Called directly on the kind, because the fixture's own getter would pass its normal fetch.
    EXPECT_THROW(TypeParam::get(this->cache, true, throwing), test::FakeFailure);
    EXPECT_TRUE(TypeParam::holds(this->get(false), 1));
    this->next = 2;
    EXPECT_TRUE(TypeParam::holds(this->get(true), 2)) << "the mutex must have been released";
    // The first read, the throwing refresh and the last refresh make three; the read between them
    // came from the cache.
    EXPECT_EQ(this->fetches, 3);
}

TYPED_TEST(CacheItemTest, TwoThreadsOnOneItemCauseOneRequest)
{
    test::Gate gate;
    // Closed before the first thread starts, so that its fetch stops inside the gate.
    gate.close();
    auto held = [&] {
        ++this->fetches;
        gate.pass();
        return Fetched<typename TypeParam::Value>{TypeParam::answer(1)};
    };
    typename TypeParam::Value first{}, second{};
    std::thread one([&] { first = TypeParam::get(this->cache, false, held); });
    // The second thread starts only once the first is inside its fetch, so the first is sure to be
    // the one that asks.
    gate.waitEntered();
    std::thread two([&] { second = TypeParam::get(this->cache, false, held); });
    // Merely gives the second thread a chance to reach the cache. If it comes later, it finds the
    // stored answer, and the count is one either way.
    std::this_thread::yield();
    gate.open();
    one.join();
    two.join();
    EXPECT_EQ(this->fetches, 1);
    EXPECT_EQ(first, second);
}

TEST(KeyedCacheTest, KeysAreCachedApartAndARefreshReplacesOnlyItsKey)
{
    KeyedCache<int, std::shared_ptr<int>> cache;
    int fetches = 0;
    // The number is captured by value because the inner lambda outlives this call; the counter is
    // captured by reference so that all fetches share it.
    auto answer = [&](int n) {
        return [&fetches, n] {
            ++fetches;
            return Fetched<std::shared_ptr<int>>{std::make_shared<int>(n)};
        };
    };
    auto a = cache.get(1, false, answer(10));
    auto b = cache.get(2, false, answer(20));
    cache.get(1, true, answer(11));
    // The 99 must not appear: key 2 is still cached, so its fetch does not run. The three fetches
    // are 10, 20 and 11.
    EXPECT_EQ(cache.get(2, false, answer(99)), b);
    EXPECT_EQ(*cache.get(1, false, answer(99)), 11);
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(*a, 10) << "a record handed out stays as it was";
}

TEST(KeyedCacheTest, ARefreshOfAllForgetsEveryKeyOnceTheFetchReturned)
{
    KeyedCache<int, std::shared_ptr<int>> cache;
    int fetches = 0;
    auto answer = [&](int n) {
        return [&fetches, n] {
            ++fetches;
            return Fetched<std::shared_ptr<int>>{n ? std::make_shared<int>(n) : nullptr};
        };
    };
    cache.get(1, false, answer(10));
    cache.get(2, false, answer(20));
    auto throwing = []() -> Fetched<std::shared_ptr<int>> { throw test::FakeFailure(); };
    EXPECT_THROW(cache.get(1, true, throwing, nullptr, decltype(cache)::Refresh::All), test::FakeFailure);
    EXPECT_EQ(cache.size(), 2u) << "a throwing refresh forgets nothing";
    // A null answer is not stored under a key, so after forgetting all the cache is left with
    // none, not even the key just refreshed.
    EXPECT_EQ(cache.get(1, true, answer(0), nullptr, decltype(cache)::Refresh::All), nullptr);
    EXPECT_EQ(cache.size(), 0u) << "the refresh forgets the other keys too";
    cache.get(2, false, answer(21));
    // Counted are 10, 20, 0 and 21; the throwing fetch does not touch the counter.
    EXPECT_EQ(fetches, 4);
}

// A list whose refresh replaces it whatever it answers: an answer that is
// not stored forgets the earlier list; a fetch that throws forgets nothing.
TEST(CachedListTest, ARefreshThatReplacesForgetsTheEarlierListWhenNothingIsStored)
{
    using Cache = CachedList<int>;
    // Both outcomes leave the answer unstored and must have the same effect in this mode.
    for (const auto outcome : {FetchOutcome::Failed, FetchOutcome::Unkept}) {
        Cache cache;
        int fetches = 0;
        auto answer = [&](int n, FetchOutcome how) {
            return [&fetches, n, how] {
                ++fetches;
                return Fetched<std::vector<int>>{{n}, how};
            };
        };
        cache.get(false, answer(1, FetchOutcome::Read));
        auto throwing = []() -> Fetched<std::vector<int>> { throw test::FakeFailure(); };
        EXPECT_THROW(cache.get(true, throwing, nullptr, Cache::Refresh::Replace), test::FakeFailure);
        EXPECT_TRUE(cache.filled()) << "a throwing refresh forgets nothing";
        // The caller gets the unstored 2, but the list holding 1 is gone, so the next plain call
        // has to fetch 3.
        EXPECT_EQ(cache.get(true, answer(2, outcome), nullptr, Cache::Refresh::Replace), std::vector<int>{2});
        EXPECT_FALSE(cache.filled());
        EXPECT_EQ(cache.get(false, answer(3, FetchOutcome::Read)), std::vector<int>{3});
        EXPECT_EQ(fetches, 3);
    }
}

TEST(CachedRecordTest, AnUnstoredAnswerCanGiveTheEarlierRecord)
{
    CachedRecord<int> cache;
    auto answer = [](int n, FetchOutcome outcome) {
        return [n, outcome] { return Fetched<std::shared_ptr<int>>{n ? std::make_shared<int>(n) : nullptr, outcome}; };
    };
    bool ok = true;
    // With no earlier record there is nothing to fall back on, so the result is null.
    EXPECT_EQ(cache.get(true, answer(0, FetchOutcome::Failed), &ok, OnUnstored::ReturnEarlier), nullptr);
    EXPECT_FALSE(ok);
    cache.get(true, answer(5, FetchOutcome::Read));
    // The stored 5 comes back, yet the flag is false, so a caller can tell an old record from a
    // fresh one.
    EXPECT_EQ(*cache.get(true, answer(0, FetchOutcome::Failed), &ok, OnUnstored::ReturnEarlier), 5);
    EXPECT_FALSE(ok);
    // In this mode the failed answer itself is returned, null, even though 5 was stored.
    EXPECT_EQ(cache.get(true, answer(0, FetchOutcome::Failed), &ok, OnUnstored::ReturnAnswer), nullptr);
}

} // namespace
} // namespace tvn
