#pragma once

#include <string>
#include <vector>

#include "obd/services/isettings.h"

namespace torvane {

// The entries of a list kept in the settings store in the array layout of
// QSettings ("<array>/1/name", ..., "<array>/size"). The entries are those
// the store holds: the stored size is only a hint, lost when the file was
// cut short or damaged, and a damaged size must not drive a loop beyond what
// the file contains.
struct StoredList {
    // The index of each entry present, ascending.
    std::vector<int> indices;
    // False when the stored size is missing or differs from the entries
    // present: the file was not written to its end or was changed.
    bool sizeAgrees = true;
};

// Reads the entries of the array. A store that cannot list its groups is
// walked by its stored size, at most `unlistedLimit` entries.
StoredList readStoredList(obd::ISettings& settings, const std::string& array, int unlistedLimit);

} // namespace torvane
