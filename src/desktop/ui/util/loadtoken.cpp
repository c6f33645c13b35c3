/*
 * Counts load generations atomically and holds the futures of started tasks, which the destructor
 * waits for.
 */
#include "ui/util/loadtoken.h"

namespace torvane {

LoadToken::~LoadToken()
{
    waitForAll();
}

int LoadToken::next()
{
    // fetch_add returns the old value, so the first call gives 1.
    return m_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void LoadToken::track(const QFuture<void>& future)
{
    m_futures.removeIf([](const QFuture<void>& running) { return running.isFinished(); });
    m_futures.append(future);
}

void LoadToken::waitForAll()
{
    for (auto& future : m_futures)
        future.waitForFinished();
    m_futures.clear();
}

} // namespace torvane
