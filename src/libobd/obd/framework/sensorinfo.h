#pragma once

#include <map>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/framework/unitsystem.h"

namespace obd {

// Description of one sensor: uid, caption, whether its value is a number, and
// the unit and display range per unit system. Made once by its parameter and
// shared read-only afterwards.
class SensorInfo {
public:
    SensorInfo(int uid, const std::string& description, bool numeric);
    SensorInfo(const SensorInfo&) = default;
    SensorInfo& operator=(const SensorInfo&) = default;
    virtual ~SensorInfo() = default;

    // Sets (or replaces) the unit and range of one unit system.
    void add(UnitSystem system, MeasurementUnit unit, double min, double max);

    int uid() const;
    ParameterIdentifier::Id pid() const;
    std::string description() const;
    bool isNumeric() const;
    // The record of that unit system; 0 / 0.0 when there is none.
    MeasurementUnit unit(UnitSystem system) const;
    double minValue(UnitSystem system) const;
    double maxValue(UnitSystem system) const;

private:
    struct Range {
        MeasurementUnit unit;
        double min;
        double max;
    };

    int m_uid;
    std::string m_description;
    bool m_numeric;
    std::map<UnitSystem, Range> m_ranges;
};

} // namespace obd
