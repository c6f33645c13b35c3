#include "obd/ecus/manufacturer.h"

namespace obd {

namespace {

const char* const MANUFACTURER_NAMES[Manufacturer::COUNT] = {
    "Generic", "Acura",  "Alfa Romeo", "Audi",   "BMW",        "Buick",   "Cadillac", "Chrysler",   "Citroen",
    "Daewoo",  "Dodge",  "Fiat",       "Ford",   "Geo",        "GM",      "Honda",    "Hyundai",    "Infinity",
    "Isuzu",   "Jaguar", "Jeep",       "Kia",    "Land Rover", "Lexus",   "Lincoln",  "Mazda",      "Mercedes-Benz",
    "Mercury", "Mini",   "Mitsubishi", "Nissan", "Oldsmobile", "Peugeot", "Plymouth", "Pontiac",    "Porsche",
    "Saab",    "Saturn", "Scion",      "Skoda",  "Subaru",     "Suzuki",  "Toyota",   "Volkswagen", "Volvo",
};

} // namespace

Manufacturer::Manufacturer() = default;

Manufacturer::~Manufacturer() = default;

Manufacturer& Manufacturer::operator=(const Manufacturer&)
{
    return *this;
}

std::string Manufacturer::manufacturerToString(AutoManufacturer manufacturer)
{
    // The value may come from a cast of outside data: never index past the table.
    if (static_cast<std::uint32_t>(manufacturer) >= COUNT)
        return "Unknown";
    return MANUFACTURER_NAMES[manufacturer];
}

} // namespace obd
