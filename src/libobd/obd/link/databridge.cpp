#include "obd/link/databridge.h"

#include <algorithm>
#include <chrono>

#include "common/tracelogger.h"

namespace obd {

// The waits below run on the real monotonic clock: they are woken by other
// threads, so a virtual test clock (which only moves when someone sleeps)
// must not stretch or shorten them. Each wait loops until its deadline, so a
// spurious wake-up never ends it early.

DataBridge::DataBridge() = default;

DataBridge::~DataBridge()
{
    {
        std::lock_guard<std::mutex> lock(m_outgoingLock);
        m_outgoingSignal.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_messageSignal.notify_all();
    }
}

bool DataBridge::invalidate()
{
    return !m_invalidated.exchange(true);
}

bool DataBridge::isValid() const
{
    return !m_invalidated.load();
}

void DataBridge::setDelimiter(char delimiter)
{
    m_delimiter.store(delimiter);
}

void DataBridge::send(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_outgoingLock);
    m_outgoing.insert(m_outgoing.end(), bytes.begin(), bytes.end());
    m_outgoingSignal.notify_one();
}

bool DataBridge::get(std::vector<uint8_t>& out)
{
    out.clear();
    std::unique_lock<std::mutex> lock(m_outgoingLock);
    if (m_outgoing.empty()) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GET_WAIT_MS);
        m_outgoingSignal.wait_until(lock, deadline, [this] { return !m_outgoing.empty(); });
    }
    if (!m_outgoing.empty()) {
        out.swap(m_outgoing);
        m_outgoing.clear();
        std::lock_guard<std::mutex> loggers(m_loggerLock);
        for (IConnectionLogger* logger : m_loggers)
            logger->onDataSent(out);
    }
    return !out.empty();
}

void DataBridge::set(const std::vector<uint8_t>& bytes)
{
    m_incoming.insert(m_incoming.end(), bytes.begin(), bytes.end());
    if (m_incoming.empty())
        return;

    // Bytes already compared with the same delimiter by an earlier call hold
    // none; a changed delimiter rescans them all.
    std::size_t start = 0;
    std::size_t i = (m_scannedDelimiter == m_delimiter.load()) ? std::min(m_scanned, m_incoming.size()) : 0;
    for (; i < m_incoming.size(); ++i) {
        const char delimiter = m_delimiter.load();
        if (m_incoming[i] != static_cast<uint8_t>(delimiter))
            continue;
        std::vector<uint8_t> message(m_incoming.begin() + static_cast<std::ptrdiff_t>(start),
                                     m_incoming.begin() + static_cast<std::ptrdiff_t>(i));
        bool firstDrop = false;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (m_messages.size() >= MAX_QUEUED_MESSAGES) {
                m_messages.pop_front();
                firstDrop = !m_droppedMessages;
                m_droppedMessages = true;
            }
            m_messages.push_back(message);
        }
        if (firstDrop)
            LOG_ERROR << "DataBridge: more than " << MAX_QUEUED_MESSAGES
                      << " messages from the adapter waiting; the oldest are dropped";
        m_messageSignal.notify_one();
        start = i + 1;
        std::lock_guard<std::mutex> loggers(m_loggerLock);
        for (IConnectionLogger* logger : m_loggers)
            logger->onDataReceived(message);
    }
    m_incoming.erase(m_incoming.begin(), m_incoming.begin() + static_cast<std::ptrdiff_t>(start));
    m_scanned = m_incoming.size();
    m_scannedDelimiter = m_delimiter.load();

    if (m_incoming.size() > MAX_INCOMING_BYTES) {
        LOG_ERROR << "DataBridge: no delimiter in " << m_incoming.size() << " received bytes, dropped";
        m_incoming.clear();
        m_incoming.shrink_to_fit();
        m_scanned = 0;
    }
}

bool DataBridge::receive(std::vector<uint8_t>& out, long timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_queueLock);
    if (m_messages.empty() && timeoutMs > 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        m_messageSignal.wait_until(lock, deadline, [this] { return !m_messages.empty(); });
    }
    if (m_messages.empty())
        return false;
    out = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

void DataBridge::addLogger(IConnectionLogger* logger)
{
    std::lock_guard<std::mutex> lock(m_loggerLock);
    m_loggers.push_back(logger);
}

void DataBridge::removeLogger(IConnectionLogger* logger)
{
    std::lock_guard<std::mutex> lock(m_loggerLock);
    auto it = std::find(m_loggers.begin(), m_loggers.end(), logger);
    if (it != m_loggers.end())
        m_loggers.erase(it);
}

} // namespace obd
