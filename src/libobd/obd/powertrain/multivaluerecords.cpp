/*
 * Builds the pieces that PID classes with several sub-values share: status texts, the value list
 * of a control record and the sensor descriptions. controlValues takes flags and status codes from
 * a record filled by decodeControl, but its numbers from the caller, and emits them without
 * converting. The numeric descriptions all end in the numericInfo overload that adds a metric and
 * an imperial range.
 */
#include "obd/powertrain/multivaluerecords.h"

namespace obd {
namespace multivalue {

std::string statusText(int code)
{
    switch (code) {
    case 1:
        return "Open loop";
    case 2:
        return "Closed loop";
    case 3:
        return "Fault present";
    // Code 0 ends here; decodeControl masks the status to two bits, so it yields nothing above 3.
    default:
        return "Not defined";
    }
}

SensorValues controlValues(const ControlRecord* record, ParameterIdentifier::Id pid, int precision,
                           const std::array<double, 4>& quantities)
{
    SensorValues result;
    if (record == nullptr)
        return result;
    // The index goes into the uid and is fixed per sub-value, so an unsupported one is left out
    // without renumbering those after it.
    auto addQuantity = [&](int index, const SubValue<double>& sub, double value) {
        if (sub.supported)
            result.push_back(ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid, index), value, precision));
    };
    auto addStatus = [&](int index, const SubValue<int32_t>& sub) {
        if (sub.supported)
            result.push_back(std::make_shared<TextualSensorValue>(Pid2Uid(pid, index), statusText(sub.value)));
    };
    addQuantity(0, record->commandedA, quantities[0]);
    addQuantity(1, record->actualA, quantities[1]);
    addStatus(2, record->statusA);
    // The quantities array has no slots for the statuses, so from here on it runs behind the
    // index: sub-value 3 takes entry 2.
    addQuantity(3, record->commandedB, quantities[2]);
    addQuantity(4, record->actualB, quantities[3]);
    addStatus(5, record->statusB);
    return result;
}

std::shared_ptr<SensorInfo const> numericInfo(int uid, const std::string& caption, MeasurementUnit metricUnit,
                                              double metricMin, double metricMax, MeasurementUnit imperialUnit,
                                              double imperialMin, double imperialMax)
{
    auto info = std::make_shared<SensorInfo>(uid, caption, true);
    info->add(UNIT_SYSTEM_METRIC, metricUnit, metricMin, metricMax);
    info->add(UNIT_SYSTEM_IMPERIAL, imperialUnit, imperialMin, imperialMax);
    return info;
}

std::shared_ptr<SensorInfo const> numericInfo(int uid, const std::string& caption, MeasurementUnit unit, double min,
                                              double max)
{
    return numericInfo(uid, caption, unit, min, max, unit, min, max);
}

std::shared_ptr<SensorInfo const> textInfo(int uid, const std::string& caption)
{
    return std::make_shared<SensorInfo>(uid, caption, false);
}

std::shared_ptr<SensorInfo const> narrowTemperatureInfo(int uid, const std::string& caption)
{
    // The two scales meet at -40, and 215 °C is 215 × 1.8 + 32 = 419 °F.
    return numericInfo(uid, caption, UNIT_CELSIUS, -40, 215, UNIT_FAHRENHEIT, -40, 419);
}

std::shared_ptr<SensorInfo const> wideTemperatureInfo(int uid, const std::string& caption)
{
    // Highest two-byte reading: 65535 × 0.1 - 40 = 6513.5 °C, which gives 11756.3 °F below.
    constexpr double max = 6513.5;
    return numericInfo(uid, caption, UNIT_CELSIUS, -40, max, UNIT_FAHRENHEIT, -40, max * 1.8 + 32.0);
}

} // namespace multivalue
} // namespace obd
