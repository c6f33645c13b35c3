#pragma once

namespace obd {

// Factors from the metric units the parameters keep to the imperial units
// they show.
struct ImperialFactor {
    static constexpr double KPA_TO_PSI = 0.1450377;
    static constexpr double KPA_TO_INHG = 0.295300586467;
    static constexpr double KPA_TO_INH2O = 4.01463092093;
    static constexpr double PA_TO_INH2O = 0.00401463092093;
    static constexpr double GPS_TO_LB_PER_MIN = 0.132277357;
    static constexpr double KMH_TO_MPH = 0.62137;
    static constexpr double KM_TO_MILES = 0.62137;
    static constexpr double KW_TO_HP = 1.3410220888;
    static constexpr double NM_TO_LBF_FT = 0.737562149277;
    static constexpr double L100KM_TO_MPG = 235.214583; // divided by the l/100 km value

    // Whole degrees Fahrenheit from whole degrees Celsius, truncated toward zero.
    static int celsiusToFahrenheit(int celsius) { return static_cast<int>(celsius * 1.8 + 32.0); }
};

} // namespace obd
