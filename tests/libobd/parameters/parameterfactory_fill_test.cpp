// The factory's table filled by factories built on several threads at once
// (this suite runs under the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fakeecu.h"
#include "obd/parameters/parameterfactory.h"

using namespace obd;
using obd::test::FakeEcu;

TEST(ParameterFactoryFill, ConcurrentFirstFactoriesSeeACompleteTable)
{
    std::atomic<bool> go{false};
    std::atomic<int> incomplete{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each thread waits here until all eight have been started, so the factories are built
            // nearly at once; without the gate an early thread could fill the table before the
            // next one runs.
            while (!go) {
                std::this_thread::yield();
            }
            FakeEcu ecu;
            ParameterFactory factory;
            int made = 0;
            for (int id = 0; id <= 0xFF; ++id) {
                made += factory.createFreezeFrameParameter(ecu, ParameterIdentifier::Id(id), 0) ? 1 : 0;
            }
            // 119 is the 125 ids from 0x03 to 0x7F less six without an entry. A factory that saw a
            // half-filled table would make fewer.
            if (made != 119) {
                ++incomplete;
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(incomplete, 0);
}
