/*
 * Holds a shared reference to the settings store given at construction.
 */
#include "vehiclesettings.h"

namespace torvane {

VehicleSettings::VehicleSettings(const std::shared_ptr<obd::ISettings>& settings)
    : m_settings(settings)
{
}

} // namespace torvane
