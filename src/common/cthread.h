#pragma once

#include <memory>
#include <system_error>
#include <thread>

#include "common/tracelogger.h"

namespace vantrel {

// A worker thread with a fixed name for log lines. Start and join failures
// become log lines; a still-running thread is joined on destruction.
class CThread {
public:
    explicit CThread(const char* name);
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    template <typename Function, typename Argument>
    bool start(Function function, Argument argument)
    {
        try {
            m_thread.reset();
            m_thread = std::make_unique<std::thread>(function, argument);
            return true;
        } catch (const std::system_error& error) {
            logFailure("Thread create failed: ", error);
            m_thread.reset();
            return false;
        }
    }

    void join();
    bool joinable() const;
    const char* name() const { return m_name; }

private:
    static void logFailure(const char* what, const std::system_error& error);

    std::unique_ptr<std::thread> m_thread;
    const char* m_name;
};

} // namespace vantrel
