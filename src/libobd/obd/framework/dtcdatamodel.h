#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// One trouble code with its description, as handed to the bridge library and
// the GUI. Not changed once built; shared through std::shared_ptr.
struct OBD_EXPORT DtcDataModel {
    DtcDataModel(const DtcDataModel& other);
    DtcDataModel(const std::string& code, const std::string& description, const std::string& system,
                 const std::string& manufacturer);
    // A generic code: the manufacturer is "Generic".
    DtcDataModel(const std::string& code, const std::string& description, const std::string& system);
    ~DtcDataModel();

    std::string code;         // "P0420": system letter and four upper-case hexadecimal digits
    std::string description;  // English description, or a default text for an unknown code
    std::string system;       // "Powertrain", "Chassis", "Body", "Network" or "Undefined"
    std::string manufacturer; // "Generic", the make's name, or "Unknown"
};

} // namespace obd
