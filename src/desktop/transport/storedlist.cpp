/*
 * Collects the entry numbers of a stored array from its group names, or from the stored size when
 * groups cannot be listed.
 */
#include "transport/storedlist.h"

#include <algorithm>
#include <charconv>

namespace torvane {

StoredList readStoredList(obd::ISettings& settings, const std::string& array, int unlistedLimit)
{
    StoredList list;
    int size = 0;
    const bool hasSize = settings.getInt(array + "/size", size);
    std::vector<std::string> groups;
    if (!settings.childGroups(array, groups)) {
        // With a limit of 100, a size of 500 gives entries 1 to 100 and -3 gives none; both leave
        // sizeAgrees false.
        const int count = std::clamp(size, 0, std::max(0, unlistedLimit));
        for (int n = 1; n <= count; ++n)
            list.indices.push_back(n);
        list.sizeAgrees = !hasSize || size == count;
        return list;
    }
    for (const std::string& group : groups) {
        int index = 0;
        const char* end = group.data() + group.size();
        const auto [last, error] = std::from_chars(group.data(), end, index);
        // The whole name must be a positive number: "12x" and "0" are skipped. "1" and "01" both
        // give 1, hence the unique below.
        if (error == std::errc() && last == end && index > 0)
            list.indices.push_back(index);
    }
    std::sort(list.indices.begin(), list.indices.end());
    list.indices.erase(std::unique(list.indices.begin(), list.indices.end()), list.indices.end());
    if (hasSize)
        list.sizeAgrees = size == static_cast<int>(list.indices.size());
    else
        list.sizeAgrees = list.indices.empty();
    return list;
}

} // namespace torvane
