#include "common/cthread.h"

namespace vantrel {

CThread::CThread(const char* name)
    : m_name(name)
{
}

CThread::~CThread()
{
    if (m_thread && m_thread->joinable()) {
        LOG_ERROR << m_name << " still joinable";
        join();
        // A thread that cannot be joined (the wrapper destroyed on its own
        // thread) is detached rather than ending the process.
        if (m_thread->joinable())
            m_thread->detach();
    }
    m_thread.reset();
}

void CThread::join()
{
    if (!m_thread || !m_thread->joinable())
        return;
    try {
        // Joining from the thread itself would deadlock: refuse it the way the
        // standard library does, without asking the platform.
        if (m_thread->get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        m_thread->join();
    } catch (const std::system_error& error) {
        logFailure("Thread join failed: ", error);
    }
}

bool CThread::joinable() const
{
    return m_thread && m_thread->joinable();
}

void CThread::logFailure(const char* what, const std::system_error& error)
{
    LOG_FATAL << what << error.what() << " (" << error.code().category().name() << ':' << error.code().value() << ")\n";
}

} // namespace vantrel
