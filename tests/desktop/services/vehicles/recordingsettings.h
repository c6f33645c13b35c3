#pragma once

// A settings store in memory that behaves as the program's store does for the
// profile store's needs (one value per key, ints read from their text,
// removing a group removes every key below it) and records every write.

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "obd/services/isettings.h"

namespace torvane::test {

class RecordingSettings : public obd::ISettings {
public:
    bool setInt(const std::string& key, int value) override
    {
        m_values[key] = std::to_string(value);
        m_writes.push_back("int " + key + "=" + std::to_string(value));
        return true;
    }
    bool setString(const std::string& key, const std::string& value) override
    {
        m_values[key] = value;
        m_writes.push_back("text " + key + "=" + value);
        return true;
    }
    // Like the program's store: absent, false and untouched; present, the
    // value when the whole text is a decimal number, else 0 and false.
    bool getInt(const std::string& key, int& value) override
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return false;
        try {
            std::size_t used = 0;
            const long long number = std::stoll(it->second, &used);
            if (used == it->second.size() && number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                value = static_cast<int>(number);
                return true;
            }
        } catch (...) {
        }
        value = 0;
        return false;
    }
    bool getString(const std::string& key, std::string& value) override
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return false;
        value = it->second;
        return true;
    }
    bool remove(const std::string& key) override
    {
        m_values.erase(key);
        const std::string prefix = key + "/";
        for (auto it = m_values.lower_bound(prefix); it != m_values.end() && it->first.rfind(prefix, 0) == 0;)
            it = m_values.erase(it);
        m_writes.push_back("remove " + key);
        return true;
    }

    // Sets a value without recording it (the file as an earlier run left it).
    void put(const std::string& key, const std::string& value) { m_values[key] = value; }
    // Removes a key without recording it.
    void erase(const std::string& key) { m_values.erase(key); }
    bool has(const std::string& key) const { return m_values.count(key) > 0; }
    std::string value(const std::string& key) const
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::string("<absent>") : it->second;
    }
    // Every key that begins with the prefix.
    std::vector<std::string> keysUnder(const std::string& prefix) const
    {
        std::vector<std::string> keys;
        for (const auto& [key, value] : m_values) {
            if (key.rfind(prefix, 0) == 0)
                keys.push_back(key);
        }
        return keys;
    }
    const std::vector<std::string>& writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_writes;
};

} // namespace torvane::test
