#pragma once

#include "obd/services/isettings.h"

#include <string>

namespace torvane {

// The program's key/value store: the native settings file of the user
// ($XDG_CONFIG_HOME/obdtorvane/OBDTorvane.conf), one object for the whole
// process whatever the number of Settings objects. The OBD library reads its
// "common/" keys through it from its own threads, so every call holds the
// store's lock.
class Settings : public obd::ISettings {
public:
    Settings() = default;
    ~Settings() override = default;

    bool setInt(const std::string& key, int value) override;
    bool setString(const std::string& key, const std::string& value) override;
    // The value as an integer (0 when it is no number) and whether it
    // converted; false and the reference untouched when the key is absent.
    bool getInt(const std::string& key, int& value) override;
    // The value as text (a list joined with commas); false and the reference
    // untouched when the key is absent.
    bool getString(const std::string& key, std::string& value) override;
    // Removes the key, or the whole group when the key names one ("vehicles",
    // or "connection/" for every key of that group).
    bool remove(const std::string& key) override;

    // Writes pending changes to disk now.
    void sync();
};

} // namespace torvane
