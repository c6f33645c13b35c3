/*
 * Builds a sensor's entry in two steps: the axis label from names and unit, then whole-number
 * range ends from the limits. A null sensor gives a null entry, while a null parameter only costs
 * the label its prefix. Without limits the range stays 0..0.
 */
#include "pages/livedata/histogramsensoritemviewmodel.h"

#include <cmath>

#include "tvn/measurementunitstring.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

namespace torvane {

std::shared_ptr<HistogramSensorItemViewModel>
buildHistogramSensorItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter,
                                  const std::shared_ptr<tvn::SensorModel>& sensor)
{
    if (!sensor)
        return {};
    auto item = std::make_shared<HistogramSensorItemViewModel>();
    item->uid = sensor->uid;
    item->name = QString::fromStdString(sensor->description);
    QString label = item->name;
    if (parameter && parameter->sensors.size() > 1)
        label = QStringLiteral("%1 / %2").arg(QString::fromStdString(parameter->name), item->name);
    if (sensor->unit != 0) {
        label += QStringLiteral(" [") + QString::fromStdString(tvn::ConvertMeasurementUnitToString(sensor->unit)) +
                 QStringLiteral("]");
    }
    item->label = label;

    if (sensor->limits) {
        // In single precision, as the plots widen their ranges.
        const int min = sensor->limits->min;
        const int max = sensor->limits->max;
        // Truncation goes towards zero, so 0.99 moves only a positive minimum or a negative
        // maximum: 3..8 becomes 2.01..8.99, then 2..8, while 0..100 stays as it is.
        const float lo = static_cast<float>(min) - 0.99f;
        const float hi = static_cast<float>(max) + 0.99f;
        // Ends that cancel out take the branches below, where one end is computed and the other
        // mirrors it, keeping zero centred: -40..40 gives -40.99, then -40 and 40.
        if (std::fabs(static_cast<float>(min) + static_cast<float>(max)) >= 1.0f) {
            item->minimum = static_cast<int>(std::trunc(lo));
            item->maximum = static_cast<int>(std::trunc(hi));
        } else if (std::abs(max) > std::abs(min)) {
            item->maximum = static_cast<int>(std::trunc(hi));
            item->minimum = -item->maximum;
        } else {
            item->minimum = static_cast<int>(std::trunc(lo));
            item->maximum = -item->minimum;
        }
    }
    return item;
}

} // namespace torvane
