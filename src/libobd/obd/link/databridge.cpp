#include "obd/link/databridge.h"

#include <algorithm>
#include <chrono>

#include "common/tracelogger.h"

namespace obd {

// The waits below run on the real monotonic clock: they are woken by other
// threads, so a virtual test clock (which only moves when someone sleeps)
// must not stretch or shorten them. Each wait loops until its deadline, so a
// spurious wake-up never ends it early.
//
// Lock order: the logger lock before the outgoing or the queue lock; those
// two are leaves, never held while another lock is taken. The loggers are
// called under the logger lock alone, so a logger may send, or read what the
// library reads, from either callback without the two pump threads waiting
// on each other. The logger lock runs the callbacks one at a time, and
// removeLogger waits for a running callback, so a removed logger is never
// called again. A callback that adds or removes a logger of the same pipe
// (itself, through the connection manager, say) already holds the lock on
// its thread: the list is changed in place, and the delivery under way
// skips a logger removed by it.

namespace {

// The pipe whose loggers this thread is calling at the moment, if any. Those
// loggers must not call the pipe's GUI side (get, set): the logger lock is
// the thread's own then, and taking it again would never return. A change to
// the logger list from there is made under that same hold.
thread_local const DataBridge* t_reportingPipe = nullptr;

bool calledFromOwnLogger(const DataBridge* pipe, const char* operation)
{
    if (t_reportingPipe != pipe)
        return false;
    LOG_ERROR << "DataBridge: " << operation << " called from one of its connection loggers, ignored";
    return true;
}

// Marks this thread as calling the pipe's loggers for as long as it lives,
// also when a logger throws.
class ReportingScope {
public:
    explicit ReportingScope(const DataBridge* pipe)
        : m_outer(t_reportingPipe)
    {
        t_reportingPipe = pipe;
    }
    ~ReportingScope() { t_reportingPipe = m_outer; }
    ReportingScope(const ReportingScope&) = delete;
    ReportingScope& operator=(const ReportingScope&) = delete;

private:
    const DataBridge* m_outer;
};

} // namespace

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

void DataBridge::giveUp()
{
    m_givenUp.store(true);
}

bool DataBridge::isGivenUp() const
{
    return m_givenUp.load();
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
    if (calledFromOwnLogger(this, "get"))
        return false;
    {
        std::unique_lock<std::mutex> lock(m_outgoingLock);
        if (m_outgoing.empty()) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GET_WAIT_MS);
            m_outgoingSignal.wait_until(lock, deadline, [this] { return !m_outgoing.empty(); });
        }
        out.swap(m_outgoing);
        m_outgoing.clear();
    }
    if (out.empty())
        return false;
    // Reported before the caller writes them, so an answer to these bytes is
    // always reported after them.
    std::lock_guard<std::mutex> loggers(m_loggerLock);
    report(out, true);
    return true;
}

void DataBridge::report(const std::vector<uint8_t>& bytes, bool sent)
{
    ReportingScope scope(this);
    // By index, and only the loggers listed when the delivery began: a
    // callback may change the list (see removeLogger). A removed one leaves
    // an empty place until the delivery ends.
    const std::size_t listed = m_loggers.size();
    for (std::size_t i = 0; i < listed && i < m_loggers.size(); ++i) {
        IConnectionLogger* logger = m_loggers[i];
        if (logger == nullptr)
            continue;
        if (sent)
            logger->onDataSent(bytes);
        else
            logger->onDataReceived(bytes);
    }
    std::erase(m_loggers, nullptr);
}

void DataBridge::set(const std::vector<uint8_t>& bytes)
{
    if (calledFromOwnLogger(this, "set"))
        return;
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
        start = i + 1;
        // Queued and reported under one hold of the logger lock: whatever the
        // library sends once it has read the message is reported after it.
        std::lock_guard<std::mutex> loggers(m_loggerLock);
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
        report(message, false);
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
    if (logger == nullptr)
        return;
    // From one of this pipe's own callbacks the thread holds the logger lock
    // already; the delivery under way does not reach the new logger.
    if (t_reportingPipe == this) {
        m_loggers.push_back(logger);
        return;
    }
    std::lock_guard<std::mutex> lock(m_loggerLock);
    m_loggers.push_back(logger);
}

void DataBridge::removeLogger(IConnectionLogger* logger)
{
    const auto remove = [&] {
        auto it = std::find(m_loggers.begin(), m_loggers.end(), logger);
        if (it != m_loggers.end())
            *it = nullptr;
    };
    // From one of this pipe's own callbacks the thread holds the logger lock
    // already: the place is emptied at once, so the delivery under way skips
    // it, and the list closes up when the delivery ends.
    if (t_reportingPipe == this) {
        remove();
        return;
    }
    std::lock_guard<std::mutex> lock(m_loggerLock);
    remove();
    std::erase(m_loggers, nullptr);
}

} // namespace obd
