/*
 * Decodes three filter pressures per ECU, stores them in kPa and converts them to psi only when
 * they are read. A derived class supplies the PID twice: to the constructor for the sensor ids,
 * and through pid() for the ids of the values. Both must be the same for values to match their
 * sensor descriptions.
 */
#include "obd/powertrain/dieselparticulatefilter.h"

namespace obd {

namespace {
// One leading byte plus three two-byte words.
constexpr std::size_t DIESELPARTICULATEFILTER_PAYLOAD_LENGTH = 7;
} // namespace

// The PID comes in as an argument because a virtual pid() call made here would not yet reach the
// derived class.
DieselParticulateFilter::DieselParticulateFilter(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode,
                                                 uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    using multivalue::KPA_TO_PSI;
    // The limits are the raw extremes times 0.01: -32768 and 32767 for the signed delta, 0 and
    // 65535 for the other two.
    m_sensors = {
        multivalue::numericInfo(Pid2Uid(pid, 0), "Delta Pressure", UNIT_KPA, -327.68, 327.67, UNIT_PSI,
                                -327.68 * KPA_TO_PSI, 327.67 * KPA_TO_PSI),
        multivalue::numericInfo(Pid2Uid(pid, 1), "Inlet Pressure", UNIT_KPA, 0, 655.35, UNIT_PSI, 0,
                                655.35 * KPA_TO_PSI),
        multivalue::numericInfo(Pid2Uid(pid, 2), "Outlet Pressure", UNIT_KPA, 0, 655.35, UNIT_PSI, 0,
                                655.35 * KPA_TO_PSI),
    };
}

DieselParticulateFilter::~DieselParticulateFilter() = default;

std::vector<std::shared_ptr<SensorInfo const>> DieselParticulateFilter::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int DieselParticulateFilter::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    return multivalue::decodePayload(
        m_records, *ecu, payload, DIESELPARTICULATEFILTER_PAYLOAD_LENGTH, [&](std::size_t i) {
            // The words start at offsets 1, 3 and 5.
            const uint16_t raw = multivalue::word(payload, 1 + 2 * i);
            // The delta pressure is a signed (two's complement) reading.
            const double counts = i == 0 ? static_cast<double>(static_cast<int16_t>(raw)) : static_cast<double>(raw);
            // A raw delta of 0xFF9C is -100 counts, so -1.00 kPa; the same word as an inlet
            // pressure is 65436 counts, so 654.36 kPa.
            return counts * 0.01;
        });
}

std::vector<std::shared_ptr<SensorValue>> DieselParticulateFilter::values(const IEcu& ecu, UnitSystem unitSystem)
{
    // A step of 0.01 kPa is only about 0.0015 psi, so psi gets one more decimal.
    const int precision = multivalue::isImperial(unitSystem) ? 3 : 2;
    return multivalue::numericValues<double>(m_records.find(ecu), pid(), precision,
                                             [&](int i) { return pressure(ecu, i, unitSystem); });
}

double DieselParticulateFilter::pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), index, unitSystem, multivalue::KPA_TO_PSI);
}

double DieselParticulateFilter::deltaPressure(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 0, unitSystem);
}

double DieselParticulateFilter::inletPressure(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 1, unitSystem);
}

double DieselParticulateFilter::outletPressure(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 2, unitSystem);
}

} // namespace obd
