#include "ui/plot/plotdatamodel.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "tvn/sensorvaluemodel.h"
#include "ui/plot/plotclock.h"

namespace torvane {

std::shared_ptr<PlotDataModel> PlotDataModel::fromValue(const std::shared_ptr<tvn::SensorValueModel>& value)
{
    auto sample = std::make_shared<PlotDataModel>();
    if (value) {
        // The library writes '.' whatever the user's locale.
        std::istringstream in(value->raw);
        in.imbue(std::locale::classic());
        double number = 0.0;
        if (in >> number && std::isfinite(number)) {
            sample->value = number;
        }
    }
    sample->time = PlotClock::now();
    return sample;
}

} // namespace torvane
