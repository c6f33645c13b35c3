/*
 * Adds a write log to the in-memory settings store. Both setters note the entry first, then pass
 * the call to the base class and return its result. The log has a mutex of its own, and readers
 * get a copy.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "logcapture.h"
#include "memorysettings.h"

namespace torvane::test {

using obd::test::LogCapture;
using obd::test::MemorySettings;

// A settings store in memory that also records every write, in order, as
// "key=value".
class RecordingSettings : public MemorySettings {
public:
    bool setInt(const std::string& key, int value) override
    {
        // Logged before the store is asked, so the entry stays whatever the store returns. Key "a"
        // with 5 gives "a=5".
        record(key + '=' + std::to_string(value));
        return MemorySettings::setInt(key, value);
    }
    bool setString(const std::string& key, const std::string& value) override
    {
        record(key + '=' + value);
        return MemorySettings::setString(key, value);
    }

    std::vector<std::string> writes() const
    {
        std::lock_guard lock(m_recordLock);
        return m_writes;
    }
    void clearWrites()
    {
        std::lock_guard lock(m_recordLock);
        m_writes.clear();
    }

private:
    void record(const std::string& entry)
    {
        std::lock_guard lock(m_recordLock);
        m_writes.push_back(entry);
    }

    mutable std::mutex m_recordLock;
    std::vector<std::string> m_writes;
};

} // namespace torvane::test
