/*
 * Decodes a three-byte answer, one flag byte and one data byte per sensor, into pressures kept per
 * ECU. fromPayload() fills m_records in kPa; values() and the two public getters read them through
 * pressure(), which converts on the way out, so the stored figures stay metric whatever system was
 * asked for last. Index 0 stands for sensor A and index 1 for B throughout.
 */
#include "obd/powertrain/turbochargercompressorinletpressure.h"

namespace obd {

namespace {
constexpr std::size_t TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PAYLOAD_LENGTH = 3;
// The wide range sets this limit: 255 * 8 = 2040 kPa, where the normal range ends at 255.
constexpr double TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PRESSURE_MAX = 2040.0;
} // namespace

TurbochargerCompressorInletPressure::TurbochargerCompressorInletPressure(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Sensor A", "Sensor B"};
    // The index picks the caption and also enters the uid, so it has to follow the numbering that
    // pressure() uses.
    for (int i = 0; i < 2; ++i)
        m_sensors.push_back(multivalue::numericInfo(
            Pid2Uid(ParameterIdentifier::PID_TURBOCHARGER_COMPRESSOR_INLET_PRESSURE, i), captions[i], UNIT_KPA, 0,
            TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PRESSURE_MAX, UNIT_INHG, 0,
            TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PRESSURE_MAX * multivalue::KPA_TO_INHG));
}

TurbochargerCompressorInletPressure::~TurbochargerCompressorInletPressure() = default;

ParameterIdentifier::Id TurbochargerCompressorInletPressure::pid()
{
    return ParameterIdentifier::PID_TURBOCHARGER_COMPRESSOR_INLET_PRESSURE;
}

std::string TurbochargerCompressorInletPressure::description()
{
    return "Turbocharger Compressor Inlet Pressure";
}

std::vector<std::shared_ptr<SensorInfo const>> TurbochargerCompressorInletPressure::sensorInfo(const IEcu&)
{
    return m_sensors;
}

// A data byte of 100 stands for 100 kPa in the normal range and for 100 << 3 = 800 kPa in the wide
// one.
int TurbochargerCompressorInletPressure::fromPayload(const std::shared_ptr<IEcu>& ecu,
                                                     const std::vector<uint8_t>& payload)
{
    // The lambdas below index payload[1] and payload[2] without a check of their own, so the
    // length is tested first. A shorter answer leaves the stored record as it was.
    if (payload.size() < TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PAYLOAD_LENGTH)
        return -1;
    // Bits 0 and 1 name the normal range (1 kPa per bit), bits 2 and 3 the
    // wide range (8 kPa per bit) of the same byte.
    multivalue::decodeDualRange(
        m_records.obtain(*ecu), payload[0], [&](std::size_t i) { return static_cast<uint32_t>(payload[1 + i]); },
        [&](std::size_t i) { return static_cast<uint32_t>(payload[1 + i]) << 3; });
    return static_cast<int>(TURBOCHARGER_COMPRESSOR_INLET_PRESSURE_PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> TurbochargerCompressorInletPressure::values(const IEcu& ecu,
                                                                                      UnitSystem unitSystem)
{
    // Stored readings are whole kPa and need no decimals; the conversion to inHg yields fractions,
    // so one is shown.
    const int precision = multivalue::isImperial(unitSystem) ? 1 : 0;
    return multivalue::numericValues<double>(m_records.find(ecu),
                                             ParameterIdentifier::PID_TURBOCHARGER_COMPRESSOR_INLET_PRESSURE, precision,
                                             [&](int i) { return pressure(ecu, i, unitSystem); });
}

double TurbochargerCompressorInletPressure::pressure(const IEcu& ecu, std::size_t index, UnitSystem unitSystem) const
{
    return multivalue::converted(m_records.find(ecu), index, unitSystem, multivalue::KPA_TO_INHG);
}

double TurbochargerCompressorInletPressure::pressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 0, unitSystem);
}

double TurbochargerCompressorInletPressure::pressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, 1, unitSystem);
}

} // namespace obd
