#pragma once

#include <cstdint>
#include <string>

#include "obd/obdexport.h"

namespace obd {

// The vehicle makes of the trouble-code database; 0 stands for the generic
// codes of the standard.
class OBD_EXPORT Manufacturer {
public:
    enum AutoManufacturer : std::uint32_t {
        Generic = 0,
        Acura = 1,
        AlfaRomeo = 2,
        Audi = 3,
        Bmw = 4,
        Buick = 5,
        Cadillac = 6,
        Chrysler = 7,
        Citroen = 8,
        Daewoo = 9,
        Dodge = 10,
        Fiat = 11,
        Ford = 12,
        Geo = 13,
        Gm = 14,
        Honda = 15,
        Hyundai = 16,
        Infinity = 17,
        Isuzu = 18,
        Jaguar = 19,
        Jeep = 20,
        Kia = 21,
        LandRover = 22,
        Lexus = 23,
        Lincoln = 24,
        Mazda = 25,
        MercedesBenz = 26,
        Mercury = 27,
        Mini = 28,
        Mitsubishi = 29,
        Nissan = 30,
        Oldsmobile = 31,
        Peugeot = 32,
        Plymouth = 33,
        Pontiac = 34,
        Porsche = 35,
        Saab = 36,
        Saturn = 37,
        Scion = 38,
        Skoda = 39,
        Subaru = 40,
        Suzuki = 41,
        Toyota = 42,
        Volkswagen = 43,
        Volvo = 44,
    };

    // Number of makes, Generic included.
    static constexpr std::uint32_t COUNT = 45;

    Manufacturer();
    ~Manufacturer();
    Manufacturer& operator=(const Manufacturer& other);

    // The name of a make; "Unknown" for a number outside the table.
    static std::string manufacturerToString(AutoManufacturer manufacturer);

    // The make that the VIN's world manufacturer identifier (its first three
    // characters, any case) names; Generic for a VIN too short, a maker the
    // table does not know or one that builds for several makes.
    static AutoManufacturer fromVin(const std::string& vin);
};

} // namespace obd
