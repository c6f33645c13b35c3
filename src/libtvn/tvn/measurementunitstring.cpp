#include "tvn/measurementunitstring.h"

#include <map>

#include "obd/framework/measurementunitlabels.h"

namespace tvn {

namespace {

// Codes compare as signed integers. A comparator of this file's own keeps the
// map's code inside the library instead of exporting it.
struct CodeOrder {
    bool operator()(MeasurementUnit a, MeasurementUnit b) const { return static_cast<int>(a) < static_cast<int>(b); }
};

using LabelMap = std::map<MeasurementUnit, std::string, CodeOrder>;

} // namespace

std::string ConvertMeasurementUnitToString(MeasurementUnit unit)
{
    // Built once, on the first call (thread-safe), and only read afterwards.
    static const LabelMap labels = [] {
        LabelMap map;
        for (std::size_t code = 0; code < obd::kMeasurementUnitLabels.size(); ++code)
            map.emplace(static_cast<MeasurementUnit>(code), std::string(obd::kMeasurementUnitLabels[code]));
        return map;
    }();
    const auto it = labels.find(unit);
    return it != labels.end() ? it->second : std::string();
}

} // namespace tvn
