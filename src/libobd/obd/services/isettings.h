#pragma once

#include <string>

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
};

} // namespace obd
