/*
 * Keeps integer and string settings in two separate maps, so one key can hold an int and a string
 * at the same time; each method holds the one mutex for its whole body.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "obd/services/isettings.h"

namespace obd::test {

// A settings store in memory, safe for concurrent use.
class MemorySettings : public ISettings {
public:
    bool setInt(const std::string& key, int value) override
    {
        std::lock_guard lock(m_lock);
        m_ints[key] = value;
        return true;
    }
    bool setString(const std::string& key, const std::string& value) override
    {
        std::lock_guard lock(m_lock);
        m_strings[key] = value;
        return true;
    }
    bool getInt(const std::string& key, int& value) override
    {
        std::lock_guard lock(m_lock);
        // Uses find() because operator[] would insert an entry for a missing key; the caller's
        // value stays untouched when there is none.
        auto it = m_ints.find(key);
        if (it == m_ints.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    bool getString(const std::string& key, std::string& value) override
    {
        std::lock_guard lock(m_lock);
        auto it = m_strings.find(key);
        if (it == m_strings.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    bool remove(const std::string& key) override
    {
        std::lock_guard lock(m_lock);
        // The sum makes both erase calls run, where || would stop after the first hit and leave
        // the string behind.
        return m_ints.erase(key) + m_strings.erase(key) > 0;
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_ints;
    std::map<std::string, std::string> m_strings;
};

} // namespace obd::test
