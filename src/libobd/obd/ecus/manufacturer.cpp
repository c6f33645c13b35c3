/*
 * Translates between vehicle makes and two texts: a make number gives its display name, and a VIN
 * gives the make number through its first three characters. Both directions rest on constant
 * tables, so no state is shared and calls may come in any order or from several threads. The name
 * lookup indexes its table directly by number, while the VIN lookup is a binary search, so one
 * table depends on the order of the enum and the other on the order of its keys.
 */
#include "obd/ecus/manufacturer.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace obd {

namespace {

// Entry n is the text of the enum value n, so 0 gives "Generic" and 44 the last name. Inserting or
// moving a make means changing the enum, COUNT and this list together. A list that is too long
// does not compile, but one that is too short leaves null pointers at its end, and building a
// std::string from those is undefined; a swapped pair silently mislabels.
const char* const MANUFACTURER_NAMES[Manufacturer::COUNT] = {
    "Generic", "Acura",  "Alfa Romeo", "Audi",   "BMW",        "Buick",   "Cadillac", "Chrysler",   "Citroen",
    "Daewoo",  "Dodge",  "Fiat",       "Ford",   "Geo",        "GM",      "Honda",    "Hyundai",    "Infinity",
    "Isuzu",   "Jaguar", "Jeep",       "Kia",    "Land Rover", "Lexus",   "Lincoln",  "Mazda",      "Mercedes-Benz",
    "Mercury", "Mini",   "Mitsubishi", "Nissan", "Oldsmobile", "Peugeot", "Plymouth", "Pontiac",    "Porsche",
    "Saab",    "Saturn", "Scion",      "Skoda",  "Subaru",     "Suzuki",  "Toyota",   "Volkswagen", "Volvo",
};

// One row of the search table: a three-character upper-case key and the make it leads to. Several
// keys may lead to the same make, but a key should appear once, since the search stops at the
// first match.
struct WmiMake {
    // A view, not a copy: it points at string literals, which live as long as the program.
    std::string_view wmi;
    Manufacturer::AutoManufacturer make;
};

// World manufacturer identifiers (ISO 3780) of the makes in the trouble-code
// table, sorted by identifier. A code that stands for several makes of one
// group (General Motors' 1G1 is Chevrolet, whose codes the table keeps
// under GM) names the make whose codes the car's units report.
constexpr WmiMake WMI_MAKES[] = {
    {"19U", Manufacturer::Acura},        {"19X", Manufacturer::Honda},        {"1B3", Manufacturer::Dodge},
    {"1B4", Manufacturer::Dodge},        {"1B7", Manufacturer::Dodge},        {"1C3", Manufacturer::Chrysler},
    {"1C4", Manufacturer::Jeep},         {"1C8", Manufacturer::Chrysler},     {"1D3", Manufacturer::Dodge},
    {"1D4", Manufacturer::Dodge},        {"1D7", Manufacturer::Dodge},        {"1FA", Manufacturer::Ford},
    {"1FB", Manufacturer::Ford},         {"1FC", Manufacturer::Ford},         {"1FD", Manufacturer::Ford},
    {"1FM", Manufacturer::Ford},         {"1FT", Manufacturer::Ford},         {"1G1", Manufacturer::Gm},
    {"1G2", Manufacturer::Pontiac},      {"1G3", Manufacturer::Oldsmobile},   {"1G4", Manufacturer::Buick},
    {"1G6", Manufacturer::Cadillac},     {"1G8", Manufacturer::Saturn},       {"1GC", Manufacturer::Gm},
    {"1GK", Manufacturer::Gm},           {"1GN", Manufacturer::Gm},           {"1GT", Manufacturer::Gm},
    {"1GY", Manufacturer::Cadillac},     {"1HG", Manufacturer::Honda},        {"1J4", Manufacturer::Jeep},
    {"1J8", Manufacturer::Jeep},         {"1L1", Manufacturer::Lincoln},      {"1LN", Manufacturer::Lincoln},
    {"1ME", Manufacturer::Mercury},      {"1MR", Manufacturer::Mercury},      {"1N4", Manufacturer::Nissan},
    {"1N6", Manufacturer::Nissan},       {"1P3", Manufacturer::Plymouth},     {"1P4", Manufacturer::Plymouth},
    {"1VW", Manufacturer::Volkswagen},   {"1Y1", Manufacturer::Geo},          {"1YV", Manufacturer::Mazda},
    {"2B3", Manufacturer::Dodge},        {"2C3", Manufacturer::Chrysler},     {"2C4", Manufacturer::Chrysler},
    {"2D4", Manufacturer::Dodge},        {"2FA", Manufacturer::Ford},         {"2FM", Manufacturer::Ford},
    {"2FT", Manufacturer::Ford},         {"2G1", Manufacturer::Gm},           {"2G2", Manufacturer::Pontiac},
    {"2G4", Manufacturer::Buick},        {"2HG", Manufacturer::Honda},        {"2HK", Manufacturer::Honda},
    {"2HN", Manufacturer::Acura},        {"2T1", Manufacturer::Toyota},       {"2T2", Manufacturer::Lexus},
    {"3D7", Manufacturer::Dodge},        {"3FA", Manufacturer::Ford},         {"3G1", Manufacturer::Gm},
    {"3N1", Manufacturer::Nissan},       {"3VW", Manufacturer::Volkswagen},   {"4A3", Manufacturer::Mitsubishi},
    {"4F2", Manufacturer::Mazda},        {"4JG", Manufacturer::MercedesBenz}, {"4M2", Manufacturer::Mercury},
    {"4S3", Manufacturer::Subaru},       {"4S4", Manufacturer::Subaru},       {"4T1", Manufacturer::Toyota},
    {"4T3", Manufacturer::Toyota},       {"4US", Manufacturer::Bmw},          {"5FN", Manufacturer::Honda},
    {"5J6", Manufacturer::Honda},        {"5J8", Manufacturer::Acura},        {"5LM", Manufacturer::Lincoln},
    {"5N1", Manufacturer::Nissan},       {"5NP", Manufacturer::Hyundai},      {"5TD", Manufacturer::Toyota},
    {"5TF", Manufacturer::Toyota},       {"5UX", Manufacturer::Bmw},          {"5XY", Manufacturer::Kia},
    {"5YF", Manufacturer::Toyota},       {"9BW", Manufacturer::Volkswagen},   {"JA3", Manufacturer::Mitsubishi},
    {"JA4", Manufacturer::Mitsubishi},   {"JAA", Manufacturer::Isuzu},        {"JAC", Manufacturer::Isuzu},
    {"JF1", Manufacturer::Subaru},       {"JF2", Manufacturer::Subaru},       {"JH4", Manufacturer::Acura},
    {"JHL", Manufacturer::Honda},        {"JHM", Manufacturer::Honda},        {"JM1", Manufacturer::Mazda},
    {"JM3", Manufacturer::Mazda},        {"JMZ", Manufacturer::Mazda},        {"JN1", Manufacturer::Nissan},
    {"JN8", Manufacturer::Nissan},       {"JNK", Manufacturer::Infinity},     {"JNR", Manufacturer::Infinity},
    {"JS1", Manufacturer::Suzuki},       {"JS2", Manufacturer::Suzuki},       {"JS3", Manufacturer::Suzuki},
    {"JT2", Manufacturer::Toyota},       {"JT3", Manufacturer::Toyota},       {"JT4", Manufacturer::Toyota},
    {"JTD", Manufacturer::Toyota},       {"JTE", Manufacturer::Toyota},       {"JTH", Manufacturer::Lexus},
    {"JTJ", Manufacturer::Lexus},        {"JTK", Manufacturer::Scion},        {"JTL", Manufacturer::Scion},
    {"JTM", Manufacturer::Toyota},       {"JTN", Manufacturer::Toyota},       {"KL1", Manufacturer::Daewoo},
    {"KLA", Manufacturer::Daewoo},       {"KMH", Manufacturer::Hyundai},      {"KNA", Manufacturer::Kia},
    {"KND", Manufacturer::Kia},          {"SAJ", Manufacturer::Jaguar},       {"SAL", Manufacturer::LandRover},
    {"SB1", Manufacturer::Toyota},       {"SHH", Manufacturer::Honda},        {"SHS", Manufacturer::Honda},
    {"SJN", Manufacturer::Nissan},       {"TMB", Manufacturer::Skoda},        {"TRU", Manufacturer::Audi},
    {"VF3", Manufacturer::Peugeot},      {"VF7", Manufacturer::Citroen},      {"VR3", Manufacturer::Peugeot},
    {"VR7", Manufacturer::Citroen},      {"VSK", Manufacturer::Nissan},       {"WA1", Manufacturer::Audi},
    {"WAU", Manufacturer::Audi},         {"WBA", Manufacturer::Bmw},          {"WBS", Manufacturer::Bmw},
    {"WBX", Manufacturer::Bmw},          {"WDB", Manufacturer::MercedesBenz}, {"WDC", Manufacturer::MercedesBenz},
    {"WDD", Manufacturer::MercedesBenz}, {"WF0", Manufacturer::Ford},         {"WMW", Manufacturer::Mini},
    {"WP0", Manufacturer::Porsche},      {"WP1", Manufacturer::Porsche},      {"WV1", Manufacturer::Volkswagen},
    {"WV2", Manufacturer::Volkswagen},   {"WVG", Manufacturer::Volkswagen},   {"WVW", Manufacturer::Volkswagen},
    {"YS3", Manufacturer::Saab},         {"YV1", Manufacturer::Volvo},        {"YV4", Manufacturer::Volvo},
    {"ZAR", Manufacturer::AlfaRomeo},    {"ZFA", Manufacturer::Fiat},
};

} // namespace

Manufacturer::Manufacturer() = default;

Manufacturer::~Manufacturer() = default;

// Nothing is copied because the class has no data members, only the enum, a constant and static
// functions. A field added later would be silently skipped by assignments until this body copies
// it.
Manufacturer& Manufacturer::operator=(const Manufacturer&)
{
    return *this;
}

// Accepts 0 to COUNT - 1, that is 0 to 44; 45 and above give "Unknown" instead of an error.
std::string Manufacturer::manufacturerToString(AutoManufacturer manufacturer)
{
    // The value may come from a cast of outside data: never index past the table.
    if (static_cast<std::uint32_t>(manufacturer) >= COUNT)
        return "Unknown";
    return MANUFACTURER_NAMES[manufacturer];
}

// Only the first three characters matter: the length beyond them, the check digit and the
// remaining characters are not verified. Spaces are not trimmed, so a VIN with a leading blank
// finds no row and gives Generic.
Manufacturer::AutoManufacturer Manufacturer::fromVin(const std::string& vin)
{
    if (vin.size() < 3)
        return Generic;
    std::string wmi = vin.substr(0, 3);
    // Keys are stored in upper case and compared byte by byte, so "1gc" must become "1GC" to
    // match. The lambda takes unsigned char because std::toupper has undefined behaviour for a
    // negative value other than EOF, which a plain char above 127 can be.
    std::transform(wmi.begin(), wmi.end(), wmi.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Finds the first row whose key is not below the wanted one, which works only while the rows
    // stay in ascending byte order, digits before letters: "1G8" comes before "1GC". A row added
    // out of place can make itself or its neighbours unreachable without any error.
    const auto found = std::lower_bound(std::begin(WMI_MAKES), std::end(WMI_MAKES), wmi,
                                        [](const WmiMake& entry, const std::string& key) { return entry.wmi < key; });
    // The search also returns a position when the key is absent, hence the equality test: "1GZ"
    // stops at "1HG" and gives Generic. A key above the last row, such as "ZZZ", yields the end,
    // which must be ruled out before the row is read.
    return found != std::end(WMI_MAKES) && found->wmi == wmi ? found->make : Generic;
}

} // namespace obd
