#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tvn/iduplexbridge.h"

namespace torvane::test {

// Both ends of a byte pipe for bus tests: read hands out the queued
// messages (waiting up to 100 ms like the real bridge), write records the
// chunks a read thread delivers.
class FakeBridge : public tvn::IDuplexBridge {
public:
    // Longest wait of read (the real bridge waits 100 ms).
    std::chrono::milliseconds readWait{100};

    void queue(const std::string& text)
    {
        {
            std::lock_guard lock(m_lock);
            m_outgoing.emplace_back(text.begin(), text.end());
        }
        m_signal.notify_all();
    }

    bool read(std::vector<uint8_t>& out) override
    {
        out.clear();
        std::unique_lock lock(m_lock);
        if (!m_signal.wait_for(lock, readWait, [this] { return !m_outgoing.empty(); }))
            return false;
        out = std::move(m_outgoing.front());
        m_outgoing.pop_front();
        ++m_taken;
        m_signal.notify_all();
        return true;
    }

    void write(const std::vector<uint8_t>& bytes) override
    {
        {
            std::lock_guard lock(m_lock);
            m_chunks.push_back(bytes);
        }
        m_signal.notify_all();
    }

    bool isValid() const override { return true; }
    std::shared_ptr<obd::IDataConnection> getConnection() const override { return nullptr; }

    std::vector<std::vector<uint8_t>> chunks() const
    {
        std::lock_guard lock(m_lock);
        return m_chunks;
    }
    // Everything the read thread delivered, as text.
    std::string received() const
    {
        std::lock_guard lock(m_lock);
        std::string text;
        for (const auto& chunk : m_chunks)
            text.append(chunk.begin(), chunk.end());
        return text;
    }
    // Waits until the received text contains `what`.
    bool waitForReceived(const std::string& what, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [&] {
            std::string text;
            for (const auto& chunk : m_chunks)
                text.append(chunk.begin(), chunk.end());
            return text.find(what) != std::string::npos;
        });
    }
    // Waits until every queued message was taken.
    bool waitUntilTaken(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [this] { return m_outgoing.empty(); });
    }
    int taken() const
    {
        std::lock_guard lock(m_lock);
        return m_taken;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    std::deque<std::vector<uint8_t>> m_outgoing;
    std::vector<std::vector<uint8_t>> m_chunks;
    int m_taken = 0;
};

} // namespace torvane::test
