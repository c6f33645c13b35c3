#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tvn/iduplexbridge.h"

namespace torvane {

// The bridge as the bus sees it, watching whether the adapter still answers:
// every command line the library sends (a carriage return) counts, and every
// byte the adapter sends back clears the count. Once kUnansweredLimit
// commands in a row went without a byte back and the library sends the next
// one, the adapter counts as silent; its next byte makes it answering again.
// Each change is reported once, on the bus worker thread that saw it.
//
// The library sends a command only after the previous one was answered or
// timed out, so the limit is a number of time-outs in a row.
class AnsweredBridge : public tvn::IDuplexBridge {
public:
    static constexpr int kUnansweredLimit = 3;

    // `inner` is not owned and must outlive this bridge.
    AnsweredBridge(tvn::IDuplexBridge* inner, std::function<void(bool answering)> onChange);

    bool isValid() const override;
    std::shared_ptr<obd::IDataConnection> getConnection() const override;
    // Library to adapter (the write thread).
    bool read(std::vector<uint8_t>& out) override;
    bool isGivenUp() const override;
    // Adapter to library (the read thread).
    void write(const std::vector<uint8_t>& bytes) override;

    bool isAnswering() const { return !m_silent.load(); }

private:
    tvn::IDuplexBridge* m_inner;
    std::function<void(bool)> m_onChange;
    std::atomic<int> m_unanswered{0};
    std::atomic<bool> m_silent{false};
};

} // namespace torvane
