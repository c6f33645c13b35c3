#pragma once

// Building blocks shared by the PID classes that carry several values in one
// answer: the support flag of each sub-value, the per-ECU records, the status
// texts, the sensor descriptions and the unit conversions.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/framework/sensorinfo.h"
#include "obd/framework/sensorvalue.h"
#include "obd/powertrain/ecuaccess.h"

namespace obd {

// One sub-value of a multi-value PID: whether the ECU reports it, and its value
// in the metric unit. The value means nothing while the flag is false.
template <typename T>
struct SubValue {
    bool supported = false;
    T value{};
};

// The decoded records of a multi-value PID, one per answering ECU. A record is
// made by the ECU's first payload of full length and lives as long as the map.
template <typename Record>
class EcuRecords {
public:
    const Record* find(const IEcu& ecu) const
    {
        auto it = m_records.find(ecu.id());
        return it == m_records.end() ? nullptr : it->second.get();
    }

    Record& obtain(const IEcu& ecu)
    {
        std::unique_ptr<Record>& slot = m_records[ecu.id()];
        if (!slot)
            slot = std::make_unique<Record>();
        return *slot;
    }

private:
    std::map<EcuId, std::unique_ptr<Record>> m_records;
};

// Record of the control PIDs that give a commanded and an actual value and a
// control status for each of two systems, A and B (boost pressure, variable
// geometry turbo).
struct ControlRecord {
    SubValue<double> commandedA;
    SubValue<double> actualA;
    SubValue<int32_t> statusA;
    SubValue<double> commandedB;
    SubValue<double> actualB;
    SubValue<int32_t> statusB;
};

namespace multivalue {

using SensorValues = std::vector<std::shared_ptr<SensorValue>>;

constexpr double KPA_TO_PSI = 0.1450377;
constexpr double KPA_TO_INHG = 0.295300586467;
constexpr double GPS_TO_LB_PER_MIN = 0.132277357;

// Unit system 1 is imperial; any other value reads as metric.
inline bool isImperial(UnitSystem unitSystem)
{
    return unitSystem == UNIT_SYSTEM_IMPERIAL;
}

// Value of a sub-value, or 0 when there is no record or the ECU does not report it.
template <typename T, std::size_t N>
T flagged(const std::array<SubValue<T>, N>* record, std::size_t index)
{
    if (record == nullptr || index >= N || !(*record)[index].supported)
        return T{};
    return (*record)[index].value;
}

template <typename Record, typename T>
T flagged(const Record* record, SubValue<T> Record::*member)
{
    if (record == nullptr || !(record->*member).supported)
        return T{};
    return (record->*member).value;
}

// A sub-value in its metric unit, or multiplied by `imperialFactor` in the
// imperial system; 0 when there is no record or the ECU does not report it.
template <typename T, std::size_t N>
double converted(const std::array<SubValue<T>, N>* record, std::size_t index, UnitSystem unitSystem,
                 double imperialFactor)
{
    const double metric = flagged(record, index);
    return isImperial(unitSystem) ? metric * imperialFactor : metric;
}

template <typename Record, typename T>
double converted(const Record* record, SubValue<T> Record::*member, UnitSystem unitSystem, double imperialFactor)
{
    const double metric = flagged(record, member);
    return isImperial(unitSystem) ? metric * imperialFactor : metric;
}

// Big-endian 16-bit word at `offset`; the caller has checked the length.
inline uint16_t word(const std::vector<uint8_t>& payload, std::size_t offset)
{
    return static_cast<uint16_t>((payload[offset] << 8) | payload[offset + 1]);
}

// Big-endian 32-bit word at `offset`; the caller has checked the length.
inline uint32_t dword(const std::vector<uint8_t>& payload, std::size_t offset)
{
    return (static_cast<uint32_t>(word(payload, offset)) << 16) | word(payload, offset + 2);
}

// A one-byte percentage: X × 100 / 255, exactly 0 and 100 at the ends.
inline double percent(uint8_t x)
{
    return static_cast<double>(x * 100) / 255.0;
}

// Whole degrees Fahrenheit, truncated toward zero like every integer reading
// of the live data (37 °C reads 98 °F).
inline int toFahrenheit(int celsius)
{
    return static_cast<int>(celsius * 1.8 + 32.0);
}

inline double toFahrenheit(double celsius)
{
    return celsius * 1.8 + 32.0;
}

// Text of the two-bit control status of the boost and turbo PIDs.
std::string statusText(int code);

// A numeric description with its metric record, then its imperial one.
std::shared_ptr<SensorInfo const> numericInfo(int uid, const std::string& caption, MeasurementUnit metricUnit,
                                              double metricMin, double metricMax, MeasurementUnit imperialUnit,
                                              double imperialMin, double imperialMax);

// The same unit and range in both unit systems.
std::shared_ptr<SensorInfo const> numericInfo(int uid, const std::string& caption, MeasurementUnit unit, double min,
                                              double max);

// A text description without unit records.
std::shared_ptr<SensorInfo const> textInfo(int uid, const std::string& caption);

// Clears every flag of the record, then sets those whose bit of `supportBits`
// is set (bit i governs sub-value i) and stores the value that `decode` reads
// for that sub-value.
template <typename T, std::size_t N, typename Decode>
void decodeFlagged(std::array<SubValue<T>, N>& record, uint8_t supportBits, Decode decode)
{
    for (std::size_t i = 0; i < N; ++i) {
        record[i].supported = (supportBits & (1u << i)) != 0;
        if (record[i].supported)
            record[i].value = decode(i);
    }
}

// Appends, in sub-value order, the value that `make` builds for every
// sub-value the record flags as supported.
template <typename T, std::size_t N, typename Make>
void appendSupported(SensorValues& out, const std::array<SubValue<T>, N>& record, Make make)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (record[i].supported)
            out.push_back(make(static_cast<int>(i)));
    }
}

// Sub-values that each have a standard-range bit (bit i) and a wide-range bit
// (bit N + i): clears every flag, then flags each sub-value that either bit
// names, with the value `standard(i)`, or `wide(i)` when its wide-range bit is
// set (the wide range wins when both are).
template <typename T, std::size_t N, typename Standard, typename Wide>
void decodeDualRange(std::array<SubValue<T>, N>& record, uint8_t supportBits, Standard standard, Wide wide)
{
    for (std::size_t i = 0; i < N; ++i) {
        record[i].supported = false;
        if (supportBits & (1u << i)) {
            record[i].supported = true;
            record[i].value = standard(i);
        }
        if (supportBits & (1u << (N + i))) {
            record[i].supported = true;
            record[i].value = wide(i);
        }
    }
}

// The decoding of a multi-value PID whose sub-value i is governed by bit i of
// byte A: a payload shorter than `length` gives -1 and changes nothing;
// otherwise the ECU's record (made by its first such payload) is refilled by
// decodeFlagged from byte A and `decode`, and the result is `length`.
template <typename T, std::size_t N, typename Decode>
int decodePayload(EcuRecords<std::array<SubValue<T>, N>>& records, const IEcu& ecu, const std::vector<uint8_t>& payload,
                  std::size_t length, Decode decode)
{
    if (payload.size() < length)
        return -1;
    decodeFlagged(records.obtain(ecu), payload[0], decode);
    return static_cast<int>(length);
}

// The values of a multi-value PID: for each sub-value that the ECU's record
// flags as supported, in sub-value order, a ConcreateNumericSensorValue<V> with
// the uid Pid2Uid(pid, i), the value `valueOf(i)` and the precision; empty
// when the ECU has no record.
template <typename V, typename T, std::size_t N, typename ValueOf>
SensorValues numericValues(const std::array<SubValue<T>, N>* record, ParameterIdentifier::Id pid, int precision,
                           ValueOf valueOf)
{
    SensorValues result;
    if (record != nullptr) {
        appendSupported(result, *record, [&](int i) {
            return ConcreateNumericSensorValue<V>::buildObject(Pid2Uid(pid, i), valueOf(i), precision);
        });
    }
    return result;
}

// The values of a multi-value PID that shows its sub-values as they are stored.
template <typename T, std::size_t N>
SensorValues storedValues(const std::array<SubValue<T>, N>* record, ParameterIdentifier::Id pid, int precision)
{
    return numericValues<T>(record, pid, precision, [&](int i) { return flagged(record, i); });
}

// A temperature sub-value in whole degrees: °C, or °F truncated toward zero;
// 0 when there is no record or the ECU does not report it.
template <std::size_t N>
int temperature(const std::array<SubValue<int32_t>, N>* record, std::size_t index, UnitSystem unitSystem)
{
    if (record == nullptr || index >= N || !(*record)[index].supported)
        return 0;
    const int celsius = (*record)[index].value;
    return isImperial(unitSystem) ? toFahrenheit(celsius) : celsius;
}

// A temperature sub-value in tenths-of-a-degree precision: °C or °F.
template <std::size_t N>
double temperature(const std::array<SubValue<double>, N>* record, std::size_t index, UnitSystem unitSystem)
{
    if (record == nullptr || index >= N || !(*record)[index].supported)
        return 0.0;
    const double celsius = (*record)[index].value;
    return isImperial(unitSystem) ? toFahrenheit(celsius) : celsius;
}

// The decoding of a control PID into its record: each sub-value is flagged
// by its bit of byte A (0x01 commanded A, 0x02 actual A, 0x04 status A, 0x08
// commanded B, 0x10 actual B, 0x20 status B); quantity q (0 commanded A,
// 1 actual A, 2 commanded B, 3 actual B) takes the value `quantity(q)`, the
// status codes bits 0-1 (A) and 2-3 (B) of `statusByte`.
template <typename Quantity>
void decodeControl(ControlRecord& record, uint8_t supportBits, uint8_t statusByte, Quantity quantity)
{
    auto decodeQuantity = [&](SubValue<double>& sub, uint8_t bit, std::size_t q) {
        sub.supported = (supportBits & bit) != 0;
        if (sub.supported)
            sub.value = quantity(q);
    };
    auto decodeStatus = [&](SubValue<int32_t>& sub, uint8_t bit, unsigned shift) {
        sub.supported = (supportBits & bit) != 0;
        if (sub.supported)
            sub.value = (statusByte >> shift) & 0x03;
    };
    decodeQuantity(record.commandedA, 0x01, 0);
    decodeQuantity(record.actualA, 0x02, 1);
    decodeStatus(record.statusA, 0x04, 0);
    decodeQuantity(record.commandedB, 0x08, 2);
    decodeQuantity(record.actualB, 0x10, 3);
    decodeStatus(record.statusB, 0x20, 2);
}

// The values of a control PID in sub-value order: each flagged quantity as a
// number with the precision, its value taken from `quantities` (commanded A,
// actual A, commanded B, actual B), each flagged status as its text; empty
// when the ECU has no record.
SensorValues controlValues(const ControlRecord* record, ParameterIdentifier::Id pid, int precision,
                           const std::array<double, 4>& quantities);

// The values of a temperature PID: each supported sub-value in °C or °F.
template <typename T, std::size_t N>
SensorValues temperatureValues(const std::array<SubValue<T>, N>* record, ParameterIdentifier::Id pid,
                               UnitSystem unitSystem, int precision)
{
    return numericValues<T>(record, pid, precision, [&](int i) { return temperature(record, i, unitSystem); });
}

// Display ranges of the temperature sub-values: one byte (−40 to 215 °C) and
// two bytes at 0.1 °C per bit (−40 to 6513.5 °C).
std::shared_ptr<SensorInfo const> narrowTemperatureInfo(int uid, const std::string& caption);
std::shared_ptr<SensorInfo const> wideTemperatureInfo(int uid, const std::string& caption);

} // namespace multivalue
} // namespace obd
