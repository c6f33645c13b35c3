// Every unit label, byte for byte, and the codes without one.
#include <gtest/gtest.h>

#include <string>

#include "tvn/measurementunitstring.h"

namespace {

// The code is a plain int, not the enum, so that rows such as -1 and 1000 can sit in the same
// table. The test casts it just before the call.
struct Label {
    int code;
    // Expected bytes in UTF-8. Some literals are split after the escape because a hex escape takes
    // in every hex digit that follows: the C of the Celsius label would otherwise become part of
    // the number.
    const char* text;
};

// Written out here on purpose, not taken from the shared array: a changed
// label in the array must fail this table.
const Label LABELS[] = {
    {0, ""},
    {1, "RPM"},
    {2, "km/h"},
    {3, "mph"},
    {4, "V"},
    {5, "A"},
    {6, "mA"},
    {7, "mOhm"},
    {8, "kOhm"},
    {9, "s"},
    {10, "%"},
    {11, "\xC2\xB0"
         "C"},
    {12, "\xC2\xB0"
         "F"},
    {13, "Ohm"},
    {14, "kPa"},
    {15, "\xC2\xB0"},
    {16, "lambda"},
    {17, "A/F ratio"},
    {18, "Hz"},
    {19, "MHz"},
    {20, "counts"},
    {21, "km"},
    {22, "V/ms"},
    {23, "g/s"},
    {24, "kPa/s"},
    {25, "kg/h"},
    {26, "switches"},
    {27, "g/cyl"},
    {28, "mg/stroke"},
    {29, "L"},
    {30, "mm"},
    {31, "g"},
    {32, "\xC2\xB5"
         "s"},
    {33, "mm2"},
    {34, "Pa/s"},
    {35, "mV/s"},
    {36, "Pa"},
    {37, "PSI"},
    {38, "miles"},
    {39, "lb/s"},
    {40, "inH2O/s"},
    {41, "inch"},
    {42, "lbs"},
    {43, "inH2O"},
    {44, "min"},
    {45, "lb/min"},
    {46, "inHg"},
    {47, "H20"},
    {48, "l/h"},
    {49, "l/100km"},
    {50, "MPG"},
    {51, "Nm"},
    {52, "hrs"},
    {53, "kW"},
    {54, "hp"},
    {55, "kg"},
    {56, "ppm"},
    {57, "\xC2\xB5"
         "A"},
    {58, "kJ"},
    {59, "BTU"},
    {60, "g/kWh"},
    {61, "lbf ft"},
    {62, "\xC2\xB0"
         "C/s"},
    {63, "\xC2\xB0"
         "F/s"},
    {64, "\xC2\xB5"
         "s/cm"},
    {65, "\xC2\xB0"
         "C/kg/s"},
    // No label: the empty text, as for code 0.
    {66, ""},
    {-1, ""},
    {1000, ""},
};

// Runs the test body once per table row, so one wrong label fails alone and the other rows are
// still checked.
class UnitLabels : public ::testing::TestWithParam<Label> {};

} // namespace

TEST_P(UnitLabels, MatchByteForByte)
{
    const Label& label = GetParam();
    EXPECT_EQ(tvn::ConvertMeasurementUnitToString(static_cast<MeasurementUnit>(label.code)), std::string(label.text))
        << "code " << label.code;
}

// Instances are numbered by table position. Up to 66 the number equals the code; instance 67 is
// code -1 and instance 68 is code 1000.
INSTANTIATE_TEST_SUITE_P(AllCodes, UnitLabels, ::testing::ValuesIn(LABELS));

TEST(UnitLabelsTable, DegreeAndMicroSignsTakeTwoBytes)
{
    // The degree sign is C2 B0 in UTF-8, so one visible character has size 2.
    EXPECT_EQ(tvn::ConvertMeasurementUnitToString(UNIT_DEGREE).size(), 2u);
    EXPECT_EQ(tvn::ConvertMeasurementUnitToString(UNIT_MICROSECOND).size(), 3u);
    // Two bytes for the degree sign plus the six of "C/kg/s" make 8.
    EXPECT_EQ(tvn::ConvertMeasurementUnitToString(UNIT_CELSIUS_PER_KG_PER_SECOND).size(), 8u);
}
