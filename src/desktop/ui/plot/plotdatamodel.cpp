#include "ui/plot/plotdatamodel.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "tvn/sensorvaluemodel.h"
#include "ui/plot/plotclock.h"

namespace torvane {

std::shared_ptr<PlotDataModel> PlotDataModel::fromValue(const std::shared_ptr<tvn::SensorValueModel>& value)
{
    auto sample = std::make_shared<PlotDataModel>();
    if (value) {
        // The library writes '.' whatever the user's locale; from_chars
        // reads it so, without building a stream and a locale per sample.
        std::string_view text(value->raw);
        const auto start = text.find_first_not_of(" \t\n\r\f\v");
        text.remove_prefix(start == std::string_view::npos ? text.size() : start);
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        double number = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end != text.data() && std::isfinite(number)) {
            sample->value = number;
        }
    }
    sample->time = PlotClock::now();
    return sample;
}

} // namespace torvane
