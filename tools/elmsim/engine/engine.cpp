#include "engine.h"

#include <algorithm>
#include <thread>

namespace elmsim {

namespace {

// Longest command line kept; a host that never sends CR cannot grow it further.
constexpr size_t MAX_LINE = 512;
// How often an idle engine looks at its stop flag.
constexpr int IDLE_POLL_MS = 20;

// The link of a transcript: the host says nothing while the adapter answers.
class ScriptLink : public Link {
public:
    bool read(std::string& bytes, int timeoutMs) override
    {
        (void)bytes;
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return true;
    }
    bool write(const std::string& bytes) override
    {
        output += bytes;
        return true;
    }
    std::string output;
};

} // namespace

char Garble(char c)
{
    return static_cast<char>((static_cast<unsigned char>(c) ^ 0x5A) | 0x80);
}

Engine::Engine(const Scenario& scenario)
    : m_adapter(scenario)
{
}

void Engine::addFault(const FaultRule& rule)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.addFault(rule);
}

void Engine::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.clearFaults();
}

void Engine::setLatency(const std::string& command, int ms)
{
    std::string key;
    for (char c : command) {
        if (c != ' ')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.timing().commands[key] = ms;
}

void Engine::setTiming(const Timing& timing)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.timing() = timing;
}

void Engine::setChunkSizes(const std::vector<size_t>& sizes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.chunkSizes() = sizes;
    m_chunkIndex = 0;
}

std::vector<std::string> Engine::commandLog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.commandLog();
}

void Engine::setCommandLogLimit(size_t limit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.setCommandLogLimit(limit);
}

int Engine::baudRate() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.baudRate();
}

std::string Engine::transcript(const std::string& input)
{
    ScriptLink link;
    feed(link, input);
    return link.output;
}

void Engine::feed(Link& link, const std::string& input)
{
    std::atomic<bool> stop{false};
    std::string pending = input;
    while (!pending.empty() && process(link, pending, m_line, stop)) {}
    if (m_lateDue) {
        std::this_thread::sleep_until(m_lateAt);
        m_lateDue = false;
        writeChunked(link, m_lateText);
    }
}

bool Engine::writeChunked(Link& link, const std::string& text)
{
    std::vector<size_t> sizes;
    int delay = 0;
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        sizes = m_adapter.chunkSizes();
        delay = m_adapter.timing().chunkDelayMs;
        index = m_chunkIndex;
    }
    if (sizes.empty() || text.empty())
        return text.empty() || link.write(text);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t n = std::min(sizes[index++ % sizes.size()], text.size() - pos);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_chunkIndex = index;
        }
        if (!link.write(text.substr(pos, n)))
            return false;
        pos += n;
        if (delay > 0 && pos < text.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return true;
}

bool Engine::wait(Link& link, int ms, bool interruptible, std::string& pending, const std::atomic<bool>& stop,
                  bool& linkGone)
{
    if (ms <= 0)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!stop) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const size_t before = pending.size();
        if (!link.read(pending, static_cast<int>(std::min<long long>(left, IDLE_POLL_MS)))) {
            linkGone = true;
            return false;
        }
        if (interruptible && pending.size() > before)
            return true;
    }
    return false;
}

bool Engine::baudHandshake(Link& link, int rate, std::string& pending, const std::atomic<bool>& stop)
{
    int oldRate = 0;
    int window = 0;
    std::string id, eol;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        oldRate = m_adapter.baudRate();
        window = m_adapter.baudTimeoutMs();
        id = m_adapter.identity();
        eol = m_adapter.eol();
    }
    bool gone = false;
    // Switch, give the host the window to follow, then introduce ourselves at the new rate.
    link.setAdapterBaudRate(rate);
    std::string ignored;
    wait(link, window, false, ignored, stop, gone);
    if (gone || !link.write(id + eol))
        return false;
    // Keep the new rate only when a CR arrives within the window.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(window);
    std::string answer;
    bool confirmed = false;
    while (!stop && !confirmed) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        if (!link.read(answer, static_cast<int>(std::min<long long>(left, IDLE_POLL_MS))))
            return false;
        confirmed = answer.find('\r') != std::string::npos;
    }
    if (confirmed) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_adapter.setBaudRate(rate);
        }
        pending += answer.substr(answer.find('\r') + 1);
        return link.write("OK" + eol + eol + ">");
    }
    link.setAdapterBaudRate(oldRate);
    return link.write(eol + ">");
}

bool Engine::runCommand(Link& link, const std::string& line, std::string& pending, const std::atomic<bool>& stop)
{
    Reply reply;
    std::string eol;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        reply = m_adapter.execute(line);
        eol = m_adapter.eol();
    }
    // Play the answer back.
    std::string text;
    for (size_t i = 0; i < reply.segments.size(); ++i) {
        const Segment& segment = reply.segments[i];
        bool gone = false;
        if (wait(link, segment.delayMs, segment.interruptible, pending, stop, gone)) {
            // The host spoke before the answer was complete.
            return writeChunked(link, text) && writeChunked(link, "STOPPED" + eol + eol + ">");
        }
        if (gone)
            return false;
        std::string piece = segment.text;
        if (i + 1 == reply.segments.size() && reply.prompt)
            piece += eol + ">";
        if (reply.disconnect && i + 1 == reply.segments.size()) {
            writeChunked(link, text + piece.substr(0, piece.size() / 2));
            link.close();
            return false;
        }
        // Text before a wait goes out at once; the rest is written together.
        text += piece;
        if (i + 1 < reply.segments.size() && reply.segments[i + 1].delayMs > 0) {
            if (!writeChunked(link, text))
                return false;
            text.clear();
        }
    }
    if (reply.segments.empty() && reply.prompt)
        text += eol + ">";
    if (!writeChunked(link, text))
        return false;

    if (reply.tryBaudRate)
        return baudHandshake(link, reply.tryBaudRate, pending, stop);
    if (reply.switchBaudRate) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_adapter.setBaudRate(reply.switchBaudRate);
        link.setAdapterBaudRate(reply.switchBaudRate);
    }
    if (reply.lateDelayMs >= 0) {
        m_lateDue = true;
        m_lateAt = Clock::now() + std::chrono::milliseconds(reply.lateDelayMs);
        m_lateText = reply.lateText;
    }
    return true;
}

void Engine::serve(Link& link, const std::atomic<bool>& stop)
{
    std::string pending; // bytes received and not yet looked at
    while (!stop) {
        if (m_lateDue && Clock::now() >= m_lateAt) {
            m_lateDue = false;
            if (!writeChunked(link, m_lateText))
                return;
        }
        if (pending.empty()) {
            int timeout = IDLE_POLL_MS;
            if (m_lateDue) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(m_lateAt - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, IDLE_POLL_MS));
            }
            if (!link.read(pending, timeout))
                return;
            continue;
        }
        if (!process(link, pending, m_line, stop))
            return;
    }
}

bool Engine::process(Link& link, std::string& pending, std::string& line, const std::atomic<bool>& stop)
{
    bool echo = false;
    std::string eol;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_adapter.lowPower())
            m_adapter.wake(); // any byte from the host wakes the adapter
        echo = m_adapter.echo();
        eol = m_adapter.eol();
    }
    // Take the bytes up to and including the first CR.
    const size_t cr = pending.find('\r');
    const std::string chunk = pending.substr(0, cr == std::string::npos ? pending.size() : cr + 1);
    pending.erase(0, chunk.size());
    std::string echoed;
    for (char c : chunk) {
        if (c == '\r') {
            echoed += eol;
        } else if (c == '\n' || c == '\0') {
            continue; // line feeds and NUL bytes are ignored
        } else {
            echoed += c;
            if (line.size() < MAX_LINE)
                line += c;
        }
    }
    if (echo && !echoed.empty() && !writeChunked(link, echoed))
        return false;
    if (cr == std::string::npos)
        return true;
    const std::string command = line;
    line.clear();
    return runCommand(link, command, pending, stop);
}

} // namespace elmsim
