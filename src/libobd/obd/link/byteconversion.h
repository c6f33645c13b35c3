#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

using ByteVector = std::vector<unsigned char>;

// Each byte as two upper-case hex digits; replaces the output.
void BytesToHex(const ByteVector& bytes, ByteVector& hex);
// Reads the input two characters at a time as hex numbers and appends the
// bytes; an odd last character is ignored. Never fails.
void HexToBytes(const ByteVector& hex, ByteVector& bytes);
// The value of one hex digit (either case), or -1 for any other character.
int HexDigitValue(unsigned char c);
// Printable text; bytes outside 32..126 become '?'.
std::string BytesToText(const ByteVector& bytes);
// Big-endian numbers from the first two or four bytes. Contract: the caller
// checks the length first; a shorter vector throws std::out_of_range
// ("invalid vector subscript"), which the query's update logs and passes on.
uint16_t BytesToUint16(const ByteVector& bytes);
uint32_t BytesToUint32(const ByteVector& bytes);

// The number in plain decimal digits (no grouping, no padding).
std::string NumberToString(int value);

// Model year from the 10th character of a 17-character VIN; 0 when unknown.
// The code repeats every 30 years. A VIN made for North America (first
// character 1 to 5) tells the cycle by its 7th character (a digit before
// 2010, a letter from 2010 on); for the others the later of the two years is
// taken unless it lies after next year.
OBD_EXPORT int GetVehicleModelYear(const std::string& vin);
// The same with the current year given.
OBD_EXPORT int GetVehicleModelYear(const std::string& vin, int currentYear);

} // namespace obd
