/*
 * Forwards each call to the OBD library with its arguments and result unchanged, keeping no state
 * and adding no checks here.
 */
#include "tvn/obdhelpers.h"

#include "obd/libobd.h"
#include "obd/link/byteconversion.h"
#include "obd/scheduling/obdproxy.h"

namespace tvn {

void OpenObdLibrary(const std::string& logPath)
{
    obd::LIBOBDOpen(logPath);
}

void CloseObdLibrary()
{
    obd::LIBOBDClose();
}

std::string OidToString(uint8_t id)
{
    return obd::OidToString(id);
}

int GetVehicleModelYear(const std::string& vin)
{
    return obd::GetVehicleModelYear(vin);
}

} // namespace tvn
