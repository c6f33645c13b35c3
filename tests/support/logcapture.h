#pragma once

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common/tracelogger.h"

namespace obd::test {

// Captures the log statements of the scope (level and text, without the date
// and thread prefix) and restores an empty logger slot at its end. With
// TORVANE_TEST_LOG set in the environment, each statement is also printed to
// the standard error, to follow a failing test.
class LogCapture : public vantrel::TraceLogger {
public:
    struct Entry {
        int level;
        std::string text;
    };

    LogCapture()
        : m_echo(std::getenv("TORVANE_TEST_LOG") != nullptr)
    {
        enabled = true;
        vantrel::setTraceLogger(this);
    }
    ~LogCapture() override { vantrel::clearTraceLogger(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void log(const char* /*file*/, int /*line*/, int level, const std::string& text) override
    {
        std::lock_guard lock(m_lock);
        m_entries.push_back({level, text});
        if (m_echo)
            std::fprintf(stderr, "log %d %s\n", level, text.c_str());
    }
    void write(const std::string& /*line*/) override {}

    std::vector<Entry> entries() const
    {
        std::lock_guard lock(m_lock);
        return m_entries;
    }
    // Texts of the given level (all levels when negative).
    std::vector<std::string> texts(int level = -1) const
    {
        std::lock_guard lock(m_lock);
        std::vector<std::string> out;
        for (const auto& entry : m_entries) {
            if (level < 0 || entry.level == level) {
                out.push_back(entry.text);
            }
        }
        return out;
    }
    // Number of lines that begin with the prefix.
    int count(const std::string& prefix) const
    {
        std::lock_guard lock(m_lock);
        int n = 0;
        for (const auto& entry : m_entries) {
            n += entry.text.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    }
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_entries.clear();
    }

private:
    const bool m_echo;
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace obd::test
