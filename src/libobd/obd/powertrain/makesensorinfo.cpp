/*
 * Builds sensor descriptions that carry a range for both unit systems, so a reader can ask for
 * either.
 */
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

std::shared_ptr<SensorInfo> MakeSensorInfo(int uid, const std::string& caption, bool numeric, const UnitRange& metric,
                                           const UnitRange& imperial)
{
    auto info = std::make_shared<SensorInfo>(uid, caption, numeric);
    info->add(UNIT_SYSTEM_METRIC, metric.unit, metric.min, metric.max);
    info->add(UNIT_SYSTEM_IMPERIAL, imperial.unit, imperial.min, imperial.max);
    return info;
}

std::shared_ptr<SensorInfo> MakeSensorInfo(int uid, const std::string& caption, bool numeric, const UnitRange& both)
{
    // Registers the range twice, which suits quantities whose unit does not differ between the
    // systems.
    return MakeSensorInfo(uid, caption, numeric, both, both);
}

} // namespace obd
