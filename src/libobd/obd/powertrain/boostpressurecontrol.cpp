/*
 * Decodes a ten-byte answer with commanded and actual boost pressure and a status for two systems,
 * A and B. fromPayload hands the first byte, the last byte and a reader for the words between them
 * to the shared control decoder, which fills the ECU's record. The getters look that record up
 * again and convert pressures on reading, so the record stays in kPa. values passes the four
 * pressures, already converted, to the shared builder together with the record.
 */
#include "obd/powertrain/boostpressurecontrol.h"

namespace obd {

namespace {
// One leading byte, four pressures of two bytes each and one status byte: 1 + 4 * 2 + 1 = 10.
constexpr std::size_t BOOST_PRESSURE_CONTROL_PAYLOAD_LENGTH = 10;
// The largest 16-bit word times the step: 65535 * 0.03125 = 2047.96875 kPa.
constexpr double BOOST_PRESSURE_CONTROL_PRESSURE_MAX = 2047.96875;
} // namespace

BoostPressureControl::BoostPressureControl(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    auto pressureInfo = [](int index, const char* caption) {
        return multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL, index), caption,
                                       UNIT_KPA, 0, BOOST_PRESSURE_CONTROL_PRESSURE_MAX, UNIT_PSI, 0,
                                       BOOST_PRESSURE_CONTROL_PRESSURE_MAX * multivalue::KPA_TO_PSI);
    };
    // Indexes 0 to 5 become part of the sensor uids. Each system takes three in a row: commanded,
    // actual, status.
    m_sensors = {
        pressureInfo(0, "Commanded Boost Pressure A"),
        pressureInfo(1, "Boost Pressure A"),
        multivalue::textInfo(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL, 2),
                             "Boost Pressure Control Status A"),
        pressureInfo(3, "Commanded Boost Pressure B"),
        pressureInfo(4, "Boost Pressure B"),
        multivalue::textInfo(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL, 5),
                             "Boost Pressure Control Status B"),
    };
}

BoostPressureControl::~BoostPressureControl() = default;

ParameterIdentifier::Id BoostPressureControl::pid()
{
    return ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL;
}

std::string BoostPressureControl::description()
{
    return "Boost Pressure Control";
}

// Returns the same six descriptions for every ECU, whatever its answer reported.
std::vector<std::shared_ptr<SensorInfo const>> BoostPressureControl::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int BoostPressureControl::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Must come before the decoding, which indexes payload[9] directly. A short answer leaves the
    // earlier record untouched.
    if (payload.size() < BOOST_PRESSURE_CONTROL_PAYLOAD_LENGTH)
        return -1;
    multivalue::decodeControl(m_records.obtain(*ecu), payload[0], payload[9], [&](std::size_t q) {
        // Word q starts at byte 1 + 2 * q, so q = 1 reads bytes 3 and 4, the actual pressure of A.
        // A word of 3200 gives 100 kPa.
        return static_cast<double>(multivalue::word(payload, 1 + 2 * q)) * 0.03125;
    });
    return static_cast<int>(BOOST_PRESSURE_CONTROL_PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> BoostPressureControl::values(const IEcu& ecu, UnitSystem unitSystem)
{
    // The pressures must stay in the order commanded A, actual A, commanded B, actual B; the
    // statuses are not in this list and have to come from the record.
    return multivalue::controlValues(m_records.find(ecu), ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL, 2,
                                     {commandedBoostPressureA(ecu, unitSystem), boostPressureA(ecu, unitSystem),
                                      commandedBoostPressureB(ecu, unitSystem), boostPressureB(ecu, unitSystem)});
}

// The member pointer picks the field, so the four pressure getters share one lookup and one
// conversion.
double BoostPressureControl::pressure(const IEcu& ecu, SubValue<double> ControlRecord::*member,
                                      UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), member, unitSystem, multivalue::KPA_TO_PSI);
}

double BoostPressureControl::commandedBoostPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::commandedA, unitSystem);
}

double BoostPressureControl::boostPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::actualA, unitSystem);
}

int BoostPressureControl::statusA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusA);
}

double BoostPressureControl::commandedBoostPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::commandedB, unitSystem);
}

double BoostPressureControl::boostPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::actualB, unitSystem);
}

int BoostPressureControl::statusB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusB);
}

std::string BoostPressureControl::statusText(int status)
{
    return multivalue::statusText(status);
}

} // namespace obd
