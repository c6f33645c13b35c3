/*
 * Decodes five percent torque bytes into one record per ECU. Unlike PIDs with support flags, an
 * answer of sufficient length fills all the points at once, so values() reports either five values
 * or none. The numbered accessors all go through torque(), which handles missing records and bad
 * indexes.
 */
#include "obd/powertrain/enginetorquedata.h"

namespace obd {

EngineTorqueData::EngineTorqueData(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // The range follows from the decoding: a byte of 0 to 255 less 125 gives -125 to 130. Captions
    // count from 1, while sensor sub-ids count from 0.
    for (unsigned i = 0; i < POINTS; ++i)
        m_sensors.push_back(
            multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_TORQUE_DATA, static_cast<int>(i)),
                                    "Point " + std::to_string(i + 1), UNIT_PERCENT, -125, 130));
}

EngineTorqueData::~EngineTorqueData() = default;

ParameterIdentifier::Id EngineTorqueData::pid()
{
    return ParameterIdentifier::PID_ENGINE_TORQUE_DATA;
}

std::string EngineTorqueData::description()
{
    return "Engine Percent Torque Data";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineTorqueData::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int EngineTorqueData::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // The length is checked before obtain(), so a short answer leaves the records untouched and
    // the loop below cannot read past the payload.
    if (payload.size() < POINTS)
        return -1;
    Record& record = m_records.obtain(*ecu);
    // A byte of 125 means 0 percent and 225 means 100. The record uses int16_t because the top
    // value, 130, does not fit in a signed byte.
    for (unsigned i = 0; i < POINTS; ++i)
        record.percent[i] = static_cast<int16_t>(payload[i] - 125);
    return static_cast<int>(POINTS);
}

std::vector<std::shared_ptr<SensorValue>> EngineTorqueData::values(const IEcu& ecu, UnitSystem)
{
    // All five points; none for an ECU that did not answer.
    if (m_records.find(ecu) == nullptr)
        return {};
    std::vector<std::shared_ptr<SensorValue>> result;
    for (unsigned i = 0; i < POINTS; ++i)
        result.push_back(ConcreateNumericSensorValue<double>::buildObject(
            Pid2Uid(ParameterIdentifier::PID_ENGINE_TORQUE_DATA, static_cast<int>(i)), torque(ecu, i), 1));
    return result;
}

double EngineTorqueData::torque(const IEcu& ecu, unsigned index) const
{
    const Record* record = m_records.find(ecu);
    // The index test protects the fixed array from an out-of-range read; such an index gives 0,
    // just like an ECU without a record.
    if (record == nullptr || index >= POINTS)
        return 0.0;
    return static_cast<double>(record->percent[index]);
}

// Point numbers in these names start at 1, so each accessor passes its number less one.
double EngineTorqueData::torquePoint1(const IEcu& ecu) const
{
    return torque(ecu, 0);
}

double EngineTorqueData::torquePoint2(const IEcu& ecu) const
{
    return torque(ecu, 1);
}

double EngineTorqueData::torquePoint3(const IEcu& ecu) const
{
    return torque(ecu, 2);
}

double EngineTorqueData::torquePoint4(const IEcu& ecu) const
{
    return torque(ecu, 3);
}

double EngineTorqueData::torquePoint5(const IEcu& ecu) const
{
    return torque(ecu, 4);
}

} // namespace obd
