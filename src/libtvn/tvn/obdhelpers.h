#pragma once

#include <cstdint>
#include <string>

#include "tvn/tvnexport.h"

namespace tvn {

// Helpers of the OBD library that the program uses on their own, handed on
// as they are, so that the program need not include the library's inner
// headers for them.

// Starts the OBD library's log file (truncated) and installs it as the
// library's logger.
TVN_EXPORT void OpenObdLibrary(const std::string& logPath);
// Uninstalls the OBD library's logger.
TVN_EXPORT void CloseObdLibrary();

// An id byte as "$" and two upper-case hexadecimal digits ($0C), as test and
// monitor ids are labelled.
TVN_EXPORT std::string OidToString(uint8_t id);

// The model year from the 10th character of a 17-character VIN; 0 when unknown.
TVN_EXPORT int GetVehicleModelYear(const std::string& vin);

} // namespace tvn
