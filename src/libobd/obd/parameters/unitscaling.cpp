/*
 * Converts raw 16-bit test results into values, display texts and units. A caller gets a scaler
 * from UnitScalingFactory::create by scaling identifier and unit system, or from CreateTidScaling
 * by legacy test id, then passes the raw word to scale and the resulting value to toString. Unit
 * conversion happens in toString alone, so values and limits should be compared as scale returns
 * them, from the same scaler. The tables hold factor, precision and unit; offsets and the
 * true/false case are chosen by identifier in the factory functions.
 */
#include "obd/parameters/unitscaling.h"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "common/tracelogger.h"

namespace obd {

namespace {

// One metric table row, found by a linear search on id. A row can't express an offset, so
// identifiers that need one are singled out in createMetric.
struct ScalingRow {
    uint8_t id;
    double factor;
    int decimals;
    MeasurementUnit unit;
};

// The unit here describes the converted text, not the value that scale returns. With a null
// conversion the text shows the scaled value as it is, so the factor must already lead to the
// display unit, as in the 0x32 row.
struct ImperialRow {
    uint8_t id;
    double factor; // per raw count, in the metric base unit
    int decimals;
    MeasurementUnit unit; // display unit
    UnitConversion conversion;
};

// Unit-and-scaling identifiers of service 06 test records, metric units.
// Identifiers 0x81 and above read the raw word as signed.
const ScalingRow METRIC_SCALINGS[] = {
    {0x01, 1, 0, UNIT_NONE},
    {0x02, 0.1, 1, UNIT_NONE},
    {0x03, 0.01, 2, UNIT_NONE},
    {0x04, 0.001, 3, UNIT_NONE},
    {0x05, 1.0 / 32768, 7, UNIT_NONE},
    {0x06, 10.0 / 32768, 6, UNIT_NONE},
    {0x07, 0.25, 2, UNIT_RPM},
    {0x08, 0.01, 2, UNIT_KMH},
    {0x09, 1, 0, UNIT_KMH},
    {0x0A, 1.0 / 8192, 6, UNIT_VOLT},
    {0x0B, 0.001, 3, UNIT_VOLT},
    {0x0C, 0.01, 2, UNIT_VOLT},
    {0x0D, 1.0 / 256, 8, UNIT_MILLIAMPERE},
    {0x0E, 0.001, 3, UNIT_AMPERE},
    {0x0F, 0.01, 2, UNIT_AMPERE},
    {0x10, 0.001, 3, UNIT_SECOND},
    {0x11, 0.1, 1, UNIT_SECOND},
    {0x12, 1, 0, UNIT_SECOND},
    {0x13, 0.001, 3, UNIT_OHM},
    {0x14, 0.001, 3, UNIT_KILOOHM},
    {0x15, 1, 0, UNIT_KILOOHM},
    {0x16, 0.1, 1, UNIT_CELSIUS}, // offset -40
    {0x17, 0.01, 2, UNIT_KPA},
    {0x18, 0.0117, 4, UNIT_KPA},
    {0x19, 0.079, 3, UNIT_KPA},
    {0x1A, 1, 0, UNIT_KPA},
    {0x1B, 10, 0, UNIT_KPA},
    {0x1C, 0.01, 2, UNIT_DEGREE},
    {0x1D, 0.5, 1, UNIT_DEGREE},
    {0x1E, 1.0 / 32768, 7, UNIT_LAMBDA},
    {0x1F, 0.05, 2, UNIT_AIR_FUEL_RATIO},
    {0x20, 1.0 / 256, 7, UNIT_NONE},
    {0x21, 0.001, 3, UNIT_HZ},
    {0x22, 1, 0, UNIT_HZ},
    {0x23, 0.001, 3, UNIT_MHZ},
    {0x24, 1, 0, UNIT_COUNTS},
    {0x25, 1, 0, UNIT_KM},
    {0x26, 0.0001, 4, UNIT_VOLT_PER_MS},
    {0x27, 0.01, 2, UNIT_GRAM_PER_SECOND},
    {0x28, 1, 0, UNIT_GRAM_PER_SECOND},
    {0x29, 0.00025, 4, UNIT_KPA_PER_SECOND},
    {0x2A, 0.001, 3, UNIT_KG_PER_HOUR},
    {0x2B, 1, 0, UNIT_SWITCHES},
    {0x2C, 0.01, 2, UNIT_GRAM_PER_CYLINDER},
    {0x2D, 0.01, 2, UNIT_MG_PER_STROKE},
    {0x2E, 0, 0, UNIT_NONE}, // true/false
    {0x2F, 0.01, 2, UNIT_PERCENT},
    {0x30, 100.0 / 65535, 6, UNIT_PERCENT},
    {0x31, 0.001, 3, UNIT_LITRE},
    {0x32, 25.4 / 32768, 7, UNIT_MM},
    {0x33, 1.0 / 4096, 8, UNIT_LAMBDA},
    {0x34, 1, 0, UNIT_MINUTE},
    {0x35, 0.01, 2, UNIT_SECOND},
    {0x36, 0.01, 2, UNIT_GRAM},
    {0x37, 0.1, 1, UNIT_GRAM},
    {0x38, 1, 0, UNIT_GRAM},
    {0x39, 0.01, 2, UNIT_PERCENT}, // offset -327.68
    {0x3A, 0.001, 3, UNIT_GRAM},
    {0x3B, 0.0001, 4, UNIT_GRAM},
    {0x3C, 0.1, 1, UNIT_MICROSECOND},
    {0x3D, 0.01, 2, UNIT_MILLIAMPERE},
    {0x3E, 0.00006103516, 2, UNIT_MM2},
    {0x3F, 0.01, 2, UNIT_LITRE},
    {0x40, 1, 0, UNIT_PPM},
    {0x41, 0.01, 2, UNIT_MICROAMPERE},
    {0x42, 0.1, 1, UNIT_KJ},
    {0x43, 1.0 / 4096, 6, UNIT_GRAM_PER_KWH},
    {0x44, 1, 0, UNIT_MICROSECOND_PER_CM},
    {0x45, 0.1, 2, UNIT_PERCENT},
    {0x46, 0.00005, 2, UNIT_PERCENT},
    {0x81, 1, 0, UNIT_NONE},
    {0x82, 0.1, 1, UNIT_NONE},
    {0x83, 0.01, 2, UNIT_NONE},
    {0x84, 0.001, 3, UNIT_NONE},
    {0x85, 1.0 / 32768, 7, UNIT_NONE},
    {0x86, 10.0 / 32768, 6, UNIT_NONE},
    {0x87, 1, 0, UNIT_PPM},
    {0x8A, 1.0 / 8192, 6, UNIT_VOLT},
    {0x8B, 0.001, 3, UNIT_VOLT},
    {0x8C, 0.01, 2, UNIT_VOLT},
    {0x8D, 1.0 / 256, 8, UNIT_MILLIAMPERE},
    {0x8E, 0.001, 3, UNIT_AMPERE},
    {0x8F, 1, 0, UNIT_MICROSECOND},
    {0x90, 0.001, 3, UNIT_SECOND},
    {0x91, 0.1, 1, UNIT_SECOND},
    {0x92, 0.1, 1, UNIT_NM},
    {0x93, 10, 1, UNIT_RPM},
    {0x96, 0.1, 1, UNIT_CELSIUS},
    {0x97, 0.01, 2, UNIT_CELSIUS_PER_SECOND},
    {0x98, 1, 0, UNIT_MG_PER_STROKE},
    {0x99, 0.1, 1, UNIT_KPA},
    {0x9C, 0.01, 2, UNIT_DEGREE},
    {0x9D, 0.5, 1, UNIT_DEGREE},
    {0xA8, 1, 0, UNIT_GRAM_PER_SECOND},
    {0xA9, 0.25, 2, UNIT_PA_PER_SECOND},
    {0xAA, 10, 0, UNIT_GRAM_PER_SECOND},
    {0xAB, 0.01, 2, UNIT_GRAM_PER_SECOND},
    {0xAD, 0.01, 2, UNIT_MG_PER_STROKE},
    {0xAE, 0.1, 1, UNIT_MG_PER_STROKE},
    {0xAF, 0.01, 2, UNIT_PERCENT},
    {0xB0, 100.0 / 32768, 6, UNIT_PERCENT},
    {0xB1, 2, 0, UNIT_MV_PER_SECOND},
    {0xB2, 0.05, 6, UNIT_LITRE_PER_HOUR},
    {0xB3, 1.0 / 64, 6, UNIT_CELSIUS_PER_KG_PER_SECOND},
    {0xFA, 20, 0, UNIT_KPA},
    {0xFB, 10, 0, UNIT_KPA},
    {0xFC, 0.01, 2, UNIT_KPA},
    {0xFD, 0.001, 3, UNIT_KPA},
    {0xFE, 0.25, 2, UNIT_PA},
};

double KmToMiles(double value)
{
    return value * 0.62137;
}

// Includes the 32 degree shift, so it suits absolute temperatures only; the per-second row 0x97
// uses a separate conversion.
double CelsiusToFahrenheit(double value)
{
    return value * 1.8 + 32;
}

double KpaToPsi(double value)
{
    return value * 0.1450377;
}

// Expects kPa. The imperial rows 0xA9 and 0xFE therefore use a factor of 0.00025 where the metric
// rows use 0.25 for Pa: raw 4000 is 1000 Pa in metric, but 1 kPa in imperial, shown as 4.015.
double KpaToInchesOfWater(double value)
{
    return value * 4.01463092093;
}

double NewtonMetresToPoundFeet(double value)
{
    return value * 0.737562149277;
}

// The identifiers with an imperial display; the value stays metric (the
// limits are compared on it), only the text is converted.
const ImperialRow IMPERIAL_SCALINGS[] = {
    {0x08, 0.01, 2, UNIT_MPH, KmToMiles},
    {0x09, 1, 0, UNIT_MPH, KmToMiles},
    {0x16, 0.1, 1, UNIT_FAHRENHEIT, CelsiusToFahrenheit}, // offset -40
    {0x17, 0.01, 1, UNIT_PSI, KpaToPsi},
    {0x18, 0.0117, 1, UNIT_PSI, KpaToPsi},
    {0x19, 0.079, 1, UNIT_PSI, KpaToPsi},
    {0x1A, 1, 1, UNIT_PSI, KpaToPsi},
    {0x1B, 10, 1, UNIT_PSI, KpaToPsi},
    {0x25, 1, 0, UNIT_MILES, KmToMiles},
    {0x27, 0.01, 3, UNIT_LB_PER_SECOND, GramsPerSecondToPoundsPerSecond},
    {0x28, 1, 2, UNIT_LB_PER_SECOND, GramsPerSecondToPoundsPerSecond},
    {0x29, 0.00025, 3, UNIT_INH2O_PER_SECOND, KpaToInchesOfWater},
    {0x32, 0.0000305, 3, UNIT_INCH, nullptr},
    {0x36, 0.01, 3, UNIT_LBS, GramsToPounds},
    {0x37, 0.1, 3, UNIT_LBS, GramsToPounds},
    {0x38, 1, 2, UNIT_LBS, GramsToPounds},
    {0x3A, 0.001, 4, UNIT_LBS, GramsToPounds},
    {0x3B, 0.0001, 5, UNIT_LBS, GramsToPounds},
    {0x42, 0.1, 1, UNIT_BTU, KilojoulesToBtu},
    {0x92, 0.1, 2, UNIT_LBF_FT, NewtonMetresToPoundFeet},
    {0x96, 0.1, 1, UNIT_FAHRENHEIT, CelsiusToFahrenheit},
    {0x97, 0.01, 2, UNIT_FAHRENHEIT_PER_SECOND, CelsiusPerSecondToFahrenheitPerSecond},
    {0x99, 0.1, 2, UNIT_PSI, KpaToPsi},
    {0xAA, 10, 2, UNIT_LB_PER_SECOND, GramsPerSecondToPoundsPerSecond},
    {0xAB, 0.01, 2, UNIT_LB_PER_SECOND, GramsPerSecondToPoundsPerSecond},
    {0xA8, 1, 2, UNIT_LB_PER_SECOND, GramsPerSecondToPoundsPerSecond},
    {0xA9, 0.00025, 3, UNIT_INH2O_PER_SECOND, KpaToInchesOfWater},
    {0xFA, 20, 1, UNIT_PSI, KpaToPsi},
    {0xFB, 10, 1, UNIT_PSI, KpaToPsi},
    {0xFE, 0.00025, 3, UNIT_INH2O, KpaToInchesOfWater},
};

constexpr uint8_t TEMPERATURE_ID = 0x16;
// The metric row for this identifier has a factor of 0 that is not used; the row has to exist so
// that the search in createMetric reaches the BoolScaling case.
constexpr uint8_t BOOLEAN_ID = 0x2E;
// Below 0x80, so the word is read as unsigned and the offset supplies the negative half: raw 0 is
// about -327.68, raw 32768 about 0 and raw 65535 about 327.67.
constexpr uint8_t SIGNED_PERCENT_ID = 0x39;
constexpr float TEMPERATURE_OFFSET = -40.0f;
constexpr float SIGNED_PERCENT_OFFSET = -327.68f;

struct LegacyTidCaption {
    uint8_t tid;
    const char* caption;
};

// Holds only the ids that the range checks in TidToString don't cover.
const LegacyTidCaption LEGACY_TID_CAPTIONS[] = {
    {0x01, "Rich to lean sensor threshold voltage (constant)"},
    {0x02, "Lean to rich sensor threshold voltage (constant)"},
    {0x03, "Low sensor voltage for switch time calculation (constant)"},
    {0x04, "High sensor voltage for switch time calculation (constant)"},
    {0x05, "Rich to lean sensor switch time (calculated)"},
    {0x06, "Lean to rich sensor switch time (calculated)"},
    {0x07, "Minimum sensor voltage for test cycle (calculated)"},
    {0x08, "Maximum sensor voltage for test cycle (calculated)"},
    {0x09, "Time between sensor transitions (calculated)"},
    {0x0A, "Sensor period (calculated)"},
    {0x0B, "Not applicable"},
    {0x0C, "Not applicable"},
    {0xFF, "ISO/SAE reserved"},
};

// Both ends are included.
bool inRange(uint8_t tid, uint8_t first, uint8_t last)
{
    return tid >= first && tid <= last;
}

} // namespace

// ---------------------------------------------------------------------------

LinearScaling::LinearScaling(uint8_t id, double factor, int decimals, MeasurementUnit unit, UnitConversion conversion)
    : m_id(id)
    , m_factor(factor)
    , m_decimals(decimals)
    , m_multiplier(static_cast<int>(std::lround(std::pow(10.0, decimals))))
    , m_unit(unit)
    , m_conversion(conversion)
{
}

// The cut to 16 bits comes first, so that the sign is taken from bit 15 whatever the upper bits
// hold. Raw 0xFFF6 under identifier 0x96 is -10, times 0.1 gives -1.0; under 0x16 the same word
// counts as 65526.
double LinearScaling::scale(unsigned raw) const
{
    const auto word = static_cast<uint16_t>(raw);
    if (m_id >= 0x80) {
        return static_cast<int16_t>(word) * m_factor;
    }
    return word * m_factor;
}

std::string LinearScaling::toString(double value) const
{
    if (m_conversion != nullptr) {
        value = m_conversion(value);
    }
    // Rounds after the conversion, with halves going up toward positive infinity: at 0 decimals
    // 2.5 becomes 3 and -2.5 becomes -2. The stream then only prints digits that are already
    // settled.
    const double rounded = std::floor(m_multiplier * value + 0.5) / m_multiplier;
    std::ostringstream out;
    out << std::fixed << std::setprecision(m_decimals) << rounded;
    return out.str();
}

MeasurementUnit LinearScaling::unit() const
{
    return m_unit;
}

LinearOffsetScaling::LinearOffsetScaling(uint8_t id, double factor, float offset, int decimals, MeasurementUnit unit,
                                         UnitConversion conversion)
    : LinearScaling(id, factor, decimals, unit, conversion)
    , m_offset(offset)
{
}

// The offset is in the unit of the scaled value, before any display conversion. For 0x16, raw 1000
// gives 100 - 40 = 60 degrees Celsius, which the imperial scaler prints as 140.0.
double LinearOffsetScaling::scale(unsigned raw) const
{
    return LinearScaling::scale(raw) + static_cast<double>(m_offset);
}

// Keeps the low 16 bits only, so raw 0x10000 reads as 0 and prints "false".
double BoolScaling::scale(unsigned raw) const
{
    return static_cast<uint16_t>(raw);
}

std::string BoolScaling::toString(double value) const
{
    return value == 0.0 ? "false" : "true";
}

MeasurementUnit BoolScaling::unit() const
{
    return UNIT_NONE;
}

double DummyScaling::scale(unsigned raw) const
{
    return static_cast<uint16_t>(raw);
}

std::string DummyScaling::toString(double value) const
{
    // Truncated toward zero and cut to 16 bits; a value out of any integer's
    // range (never made by scale) reads as 0.
    long long whole = 0;
    // Converting a NaN or an out-of-range double to an integer is undefined, hence the check;
    // 9.0e18 lies just under the limit of a 64-bit signed integer.
    if (std::isfinite(value) && std::fabs(value) < 9.0e18) {
        whole = static_cast<long long>(value);
    }
    // Going through unsigned makes negative values wrap: -1 prints as 65535.
    return std::to_string(static_cast<uint16_t>(static_cast<unsigned long long>(whole)));
}

MeasurementUnit DummyScaling::unit() const
{
    return UNIT_NONE;
}

// ---------------------------------------------------------------------------

namespace UnitScalingFactory {

// Imperial rows take precedence. An identifier without one, such as 0x07 for rpm, falls through to
// the metric table, so an imperial request can return a scaler with a metric unit. Any other unit
// system skips both tables and ends in the null return, which callers must check.
std::unique_ptr<IUnitScaling> create(uint8_t id, UnitSystem system)
{
    if (system == UNIT_SYSTEM_IMPERIAL) {
        for (const ImperialRow& row : IMPERIAL_SCALINGS) {
            if (row.id != id) {
                continue;
            }
            // 0x16 is the only identifier with an offset in the imperial table; 0x39 has no row
            // there and gets its offset from createMetric.
            if (id == TEMPERATURE_ID) {
                return std::make_unique<LinearOffsetScaling>(id, row.factor, TEMPERATURE_OFFSET, row.decimals, row.unit,
                                                             row.conversion);
            }
            return std::make_unique<LinearScaling>(id, row.factor, row.decimals, row.unit, row.conversion);
        }
    }
    if (system == UNIT_SYSTEM_METRIC || system == UNIT_SYSTEM_IMPERIAL) {
        if (auto scaler = createMetric(id)) {
            return scaler;
        }
    }
    LOG_FATAL << "Invalid scaling ID: " << static_cast<unsigned>(id);
    return nullptr;
}

// Logs nothing on a miss; create writes the FATAL line once its own lookups have failed.
std::unique_ptr<IUnitScaling> createMetric(uint8_t id)
{
    for (const ScalingRow& row : METRIC_SCALINGS) {
        if (row.id != id) {
            continue;
        }
        switch (id) {
        case BOOLEAN_ID:
            return std::make_unique<BoolScaling>();
        case TEMPERATURE_ID:
            return std::make_unique<LinearOffsetScaling>(id, row.factor, TEMPERATURE_OFFSET, row.decimals, row.unit,
                                                         nullptr);
        case SIGNED_PERCENT_ID:
            return std::make_unique<LinearOffsetScaling>(id, row.factor, SIGNED_PERCENT_OFFSET, row.decimals, row.unit,
                                                         nullptr);
        default:
            return std::make_unique<LinearScaling>(id, row.factor, row.decimals, row.unit, nullptr);
        }
    }
    return nullptr;
}

} // namespace UnitScalingFactory

std::unique_ptr<IUnitScaling> CreateTidScaling(uint8_t tid)
{
    // Single-precision factors, as the legacy results have always been scaled.
    auto linear = [tid](float factor, int decimals, MeasurementUnit unit) {
        return std::make_unique<LinearScaling>(tid, static_cast<double>(factor), decimals, unit, nullptr);
    };
    if (inRange(tid, 0x01, 0x04) || tid == 0x07 || tid == 0x08 || inRange(tid, 0x41, 0x4F)) {
        return linear(0.005f, 3, UNIT_VOLT);
    }
    if (tid == 0x05 || tid == 0x06 || inRange(tid, 0x21, 0x2F)) {
        return linear(0.004f, 3, UNIT_SECOND);
    }
    if (tid == 0x09 || tid == 0x0A || inRange(tid, 0x30, 0x3F)) {
        return linear(0.04f, 2, UNIT_SECOND);
    }
    if (inRange(tid, 0x50, 0x5F)) {
        return linear(0.05f, 2, UNIT_VOLT);
    }
    if (inRange(tid, 0x61, 0x6F)) {
        return linear(0.1f, 1, UNIT_HZ);
    }
    if (inRange(tid, 0x70, 0x7F)) {
        return linear(1.0f, 0, UNIT_COUNTS);
    }
    // Reached by 0x00, 0x0B to 0x20, 0x40, 0x60 and everything from 0x80 up.
    return std::make_unique<DummyScaling>();
}

std::string TidToString(uint8_t tid)
{
    if (inRange(tid, 0x0D, 0x1F)) {
        return "ISO/SAE reserved";
    }
    if (inRange(tid, 0x21, 0xFE)) {
        return "Manufacturer Defined Test";
    }
    for (const LegacyTidCaption& row : LEGACY_TID_CAPTIONS) {
        if (row.tid == tid) {
            return row.caption;
        }
    }
    // Only 0x00 and 0x20 get here, as the ranges and the table cover the rest.
    return "NA";
}

// Applies no unit and no rounding step of its own; unlike LinearScaling::toString, it leaves the
// rounding to the stream.
std::string FormatFixed(double value, unsigned decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(static_cast<int>(decimals)) << value;
    return out.str();
}

} // namespace obd
