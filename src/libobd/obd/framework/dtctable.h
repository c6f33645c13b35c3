#pragma once

#include <cstddef>
#include <cstdint>

namespace obd {

// One record of the built-in trouble-code table. The table itself is
// generated at build time from the trouble-code data file.
struct DtcTableRecord {
    std::uint32_t make;      // Manufacturer::AutoManufacturer, 0 to 44
    std::uint32_t padding;   // zero
    const char* code;        // zero-terminated
    const char* description; // zero-terminated, UTF-8
};

static_assert(sizeof(void*) != 8 || sizeof(DtcTableRecord) == 24, "table record layout");

// Grouped by ascending make number, in the data file's order within a make.
extern const DtcTableRecord kDtcTable[];
extern const std::size_t kDtcTableSize;

} // namespace obd
