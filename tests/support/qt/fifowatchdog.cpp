#include "fifowatchdog.h"

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::test {

FifoWatchdog::FifoWatchdog(std::string path, std::chrono::milliseconds deadline)
    : m_path(std::move(path))
{
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this, deadline] { watch(deadline); });
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool FifoWatchdog::fired() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fired;
}

void FifoWatchdog::watch(std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stop.wait_for(lock, deadline, [this] { return m_stopping; }))
        return;
    // Late: free every reader that waits, until the test is over. Opening to
    // write without blocking succeeds only while a reader waits.
    while (!m_stopping) {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            m_fired = true;
        }
        m_stop.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stopping; });
    }
}

} // namespace torvane::test
