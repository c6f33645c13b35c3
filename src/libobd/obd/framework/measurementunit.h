/*
 * Numbers the measurement units and declares four metric-to-imperial conversions. The codes run
 * from 0 to 65 without a gap and serve as indexes into the 66 entries of kMeasurementUnitLabels.
 * Renumbering or inserting a code would therefore shift labels; a new unit belongs at the end,
 * with a label added there too.
 */
#pragma once

// Unit codes as the bridge library and the GUI label them; this library only
// carries the codes.
enum MeasurementUnit : int {
    UNIT_NONE = 0,
    UNIT_RPM = 1,
    UNIT_KMH = 2,
    UNIT_MPH = 3,
    UNIT_VOLT = 4,
    UNIT_AMPERE = 5,
    UNIT_MILLIAMPERE = 6,
    UNIT_MILLIOHM = 7,
    UNIT_KILOOHM = 8,
    UNIT_SECOND = 9,
    UNIT_PERCENT = 10,
    UNIT_CELSIUS = 11,
    UNIT_FAHRENHEIT = 12,
    UNIT_OHM = 13,
    UNIT_KPA = 14,
    UNIT_DEGREE = 15,
    UNIT_LAMBDA = 16,
    UNIT_AIR_FUEL_RATIO = 17,
    UNIT_HZ = 18,
    UNIT_MHZ = 19,
    UNIT_COUNTS = 20,
    UNIT_KM = 21,
    UNIT_VOLT_PER_MS = 22,
    // The imperial partner is UNIT_LB_PER_SECOND, 39. Metric and imperial codes are not a fixed
    // distance apart, so one cannot be computed from the other.
    UNIT_GRAM_PER_SECOND = 23,
    UNIT_KPA_PER_SECOND = 24,
    UNIT_KG_PER_HOUR = 25,
    UNIT_SWITCHES = 26,
    UNIT_GRAM_PER_CYLINDER = 27,
    UNIT_MG_PER_STROKE = 28,
    UNIT_LITRE = 29,
    UNIT_MM = 30,
    UNIT_GRAM = 31,
    UNIT_MICROSECOND = 32,
    UNIT_MM2 = 33,
    UNIT_PA_PER_SECOND = 34,
    UNIT_MV_PER_SECOND = 35,
    UNIT_PA = 36,
    UNIT_PSI = 37,
    UNIT_MILES = 38,
    UNIT_LB_PER_SECOND = 39,
    UNIT_INH2O_PER_SECOND = 40,
    UNIT_INCH = 41,
    UNIT_LBS = 42,
    UNIT_INH2O = 43,
    UNIT_MINUTE = 44,
    UNIT_LB_PER_MINUTE = 45,
    UNIT_INHG = 46,
    // Spelled with a digit zero, unlike UNIT_INH2O, which has the letter O.
    UNIT_H20 = 47,
    UNIT_LITRE_PER_HOUR = 48,
    UNIT_LITRE_PER_100KM = 49,
    UNIT_MPG = 50,
    UNIT_NM = 51,
    UNIT_HOURS = 52,
    UNIT_KW = 53,
    UNIT_HP = 54,
    UNIT_KG = 55,
    UNIT_PPM = 56,
    UNIT_MICROAMPERE = 57,
    UNIT_KJ = 58,
    UNIT_BTU = 59,
    UNIT_GRAM_PER_KWH = 60,
    UNIT_LBF_FT = 61,
    UNIT_CELSIUS_PER_SECOND = 62,
    UNIT_FAHRENHEIT_PER_SECOND = 63,
    UNIT_MICROSECOND_PER_CM = 64,
    UNIT_CELSIUS_PER_KG_PER_SECOND = 65,
};

namespace obd {

// Conversions of the imperial scalings of service 05 and 06 results.
double CelsiusPerSecondToFahrenheitPerSecond(double value); // x 1.8
double GramsPerSecondToPoundsPerSecond(double value);       // x 0.00220462262
// 1000 g gives 2.20462262185 lb; the per-second factor above has fewer digits, so the two results
// differ slightly.
double GramsToPounds(double value);                         // x 0.00220462262185
double KilojoulesToBtu(double value);                       // x 0.947816987913

} // namespace obd
