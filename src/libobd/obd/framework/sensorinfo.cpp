/*
 * Keeps a sensor's unit and display range in a map with one record per unit system. add() fills
 * the map, and the getters search it on each call.
 */
#include "obd/framework/sensorinfo.h"

namespace obd {

SensorInfo::SensorInfo(int uid, const std::string& description, bool numeric)
    : m_uid(uid)
    , m_description(description)
    , m_numeric(numeric)
{
}

void SensorInfo::add(UnitSystem system, MeasurementUnit unit, double min, double max)
{
    // Assigning through the index makes a second call for the same system replace the whole
    // record, unit and both limits together.
    m_ranges[system] = Range{unit, min, max};
}

int SensorInfo::uid() const
{
    return m_uid;
}

ParameterIdentifier::Id SensorInfo::pid() const
{
    return Uid2Pid(m_uid);
}

std::string SensorInfo::description() const
{
    return m_description;
}

bool SensorInfo::isNumeric() const
{
    return m_numeric;
}

MeasurementUnit SensorInfo::unit(UnitSystem system) const
{
    auto it = m_ranges.find(system);
    // find() leaves the map unchanged, whereas indexing would insert an empty record and does not
    // compile in a const method.
    return it == m_ranges.end() ? UNIT_NONE : it->second.unit;
}

double SensorInfo::minValue(UnitSystem system) const
{
    auto it = m_ranges.find(system);
    return it == m_ranges.end() ? 0.0 : it->second.min;
}

double SensorInfo::maxValue(UnitSystem system) const
{
    auto it = m_ranges.find(system);
    return it == m_ranges.end() ? 0.0 : it->second.max;
}

} // namespace obd
