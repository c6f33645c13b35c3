#pragma once

// The short English label of every MeasurementUnit code, indexed by the code
// (0 to 65). Shared by the bridge library's unit texts and the program's
// English unit-label table, so both always print the same label. UTF-8: the
// degree sign and the micro sign take two bytes each.
#include <array>
#include <string_view>

namespace obd {

// clang-format off
inline constexpr std::array<std::string_view, 66> kMeasurementUnitLabels = {
    "",                   // 0  no unit
    "RPM",                // 1
    "km/h",               // 2
    "mph",                // 3
    "V",                  // 4
    "A",                  // 5
    "mA",                 // 6
    "mOhm",               // 7
    "kOhm",               // 8
    "s",                  // 9
    "%",                  // 10
    "\xC2\xB0" "C",       // 11 °C
    "\xC2\xB0" "F",       // 12 °F
    "Ohm",                // 13
    "kPa",                // 14
    "\xC2\xB0",           // 15 °
    "lambda",             // 16
    "A/F ratio",          // 17
    "Hz",                 // 18
    "MHz",                // 19
    "counts",             // 20
    "km",                 // 21
    "V/ms",               // 22
    "g/s",                // 23
    "kPa/s",              // 24
    "kg/h",               // 25
    "switches",           // 26
    "g/cyl",              // 27
    "mg/stroke",          // 28
    "L",                  // 29
    "mm",                 // 30
    "g",                  // 31
    "\xC2\xB5" "s",       // 32 µs
    "mm2",                // 33
    "Pa/s",               // 34
    "mV/s",               // 35
    "Pa",                 // 36
    "PSI",                // 37
    "miles",              // 38
    "lb/s",               // 39
    "inH2O/s",            // 40
    "inch",               // 41
    "lbs",                // 42
    "inH2O",              // 43
    "min",                // 44
    "lb/min",             // 45
    "inHg",               // 46
    "H20",                // 47 spelled with a zero, as the label has always read
    "l/h",                // 48
    "l/100km",            // 49
    "MPG",                // 50
    "Nm",                 // 51
    "hrs",                // 52
    "kW",                 // 53
    "hp",                 // 54
    "kg",                 // 55
    "ppm",                // 56
    "\xC2\xB5" "A",       // 57 µA
    "kJ",                 // 58
    "BTU",                // 59
    "g/kWh",              // 60
    "lbf ft",             // 61
    "\xC2\xB0" "C/s",     // 62 °C/s
    "\xC2\xB0" "F/s",     // 63 °F/s
    "\xC2\xB5" "s/cm",    // 64 µs/cm
    "\xC2\xB0" "C/kg/s",  // 65 °C/kg/s
};
// clang-format on

} // namespace obd
