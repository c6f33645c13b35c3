#pragma once

#include <string>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// Key/value store given to the library by the GUI program.
class OBD_EXPORT ISettings {
public:
    virtual ~ISettings() = default;
    virtual bool setInt(const std::string& key, int value) = 0;
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    // True and the value when the key exists.
    virtual bool getInt(const std::string& key, int& value) = 0;
    virtual bool getString(const std::string& key, std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    // The names of the groups right below the group ("vehicles" gives "1",
    // "2", ... for an array), so a reader can walk what the store holds
    // rather than trust a stored count. False when the store cannot list
    // its groups.
    virtual bool childGroups(const std::string& group, std::vector<std::string>& names)
    {
        (void)group;
        names.clear();
        return false;
    }
};

} // namespace obd
