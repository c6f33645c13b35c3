#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/link/transactionresult.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// Runs one query on the dispatcher's worker and hands its outcome to the
// fetch that waits for it. Every request, failed or not, holds the worker for
// at least PACING_MS, so that requests follow one another no faster than that
// (an adapter that answers each request at once with an error would
// otherwise be sent hundreds of requests a second).
template <typename T>
class FetchTask : public IDispatchable {
public:
    static constexpr uint32_t PACING_MS = 30;

    FetchTask(std::shared_ptr<T> query, std::shared_ptr<std::promise<TransactionResult>> promise)
        : m_query(std::move(query))
        , m_promise(std::move(promise))
    {
    }
    ~FetchTask() override = default;

    void update(const std::shared_ptr<IObdProxy>& proxy) override
    {
        int expected = WAITING;
        if (!proxy || !m_state.compare_exchange_strong(expected, RUNNING)) {
            m_promise->set_value(TR_FAILURE);
            return;
        }
        const uint32_t start = GetTickMs();
        TransactionResult result = TR_FAILURE;
        try {
            result = m_query->update(proxy);
        } catch (const std::exception& error) {
            LOG_FATAL << "Fetch task failed: " << error.what();
        } catch (...) {
            LOG_FATAL << "Fetch task failed with an unknown exception";
        }
        const uint32_t end = GetTickMs();
        // Releases the waiting fetch; everything the query wrote is visible to
        // it from here on.
        m_promise->set_value(result);
        const uint32_t took = end - start;
        if (took < PACING_MS)
            SleepMs(PACING_MS - took);
    }

    // Marks the task cancelled unless the worker has already begun its query.
    // True when the query will never run; false when the worker has it in hand
    // (or has finished it) and the outcome is or will be set.
    bool cancel()
    {
        int expected = WAITING;
        return m_state.compare_exchange_strong(expected, CANCELLED) || expected == CANCELLED;
    }

private:
    enum State : int { WAITING, RUNNING, CANCELLED };

    std::shared_ptr<T> m_query;
    std::shared_ptr<std::promise<TransactionResult>> m_promise;
    // The cancelled flag, together with the worker's claim on the query.
    std::atomic<int> m_state{WAITING};
};

// The blocking fetch of one query through the dispatcher: true when the query
// ran and succeeded. Never call it on the dispatcher's worker thread.
template <typename T>
class Fetcher {
public:
    // Added to the query's time-out for the caller's wait.
    static constexpr uint32_t GRACE_MS = 50;
    // Longest real-time slice of the wait; the deadline itself is read from
    // the library's tick, so a virtual clock drives it in tests.
    static constexpr uint32_t POLL_MS = 50;

    explicit Fetcher(const std::shared_ptr<T>& query)
        : m_query(query)
    {
    }

    bool fetch()
    {
        auto promise = std::make_shared<std::promise<TransactionResult>>();
        std::future<TransactionResult> future = promise->get_future();
        auto task = std::make_shared<FetchTask<T>>(m_query, promise);
        const uint32_t wait = static_cast<uint32_t>(m_query->timeout()) + GRACE_MS;
        if (!Dispatcher::getInstance().update(task))
            return false;
        const uint32_t queued = GetTickMs();
        if (!waitUntil(future, queued, wait)) {
            LOG_ERROR << "Future not ready";
            // A query that the worker has already begun is left to finish
            // before the caller gets it back, so the caller never reads
            // results that are still being written.
            if (!task->cancel())
                future.wait();
            return false;
        }
        switch (future.get()) {
        case TR_SUCCESS:
            return true;
        case TR_TIMEOUT:
            LOG_ERROR << "Fetch done with timeout";
            return false;
        default:
            LOG_ERROR << "Fetch done with failure";
            return false;
        }
    }

private:
    static bool waitUntil(const std::future<TransactionResult>& future, uint32_t start, uint32_t wait)
    {
        for (;;) {
            const uint32_t elapsed = GetTickMs() - start;
            if (elapsed >= wait)
                return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            const uint32_t slice = std::min(wait - elapsed, POLL_MS);
            if (future.wait_for(std::chrono::milliseconds(slice)) == std::future_status::ready)
                return true;
        }
    }

    std::shared_ptr<T> m_query;
};

// The blocking fetch of one query (see Fetcher).
template <typename T>
bool FetchQuery(const std::shared_ptr<T>& query)
{
    return Fetcher<T>(query).fetch();
}

} // namespace obd
