#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace tvn {
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

// One entry of the histogram's sensor box: the sensor, its description, the
// title of the value axis and the range shown before values arrive. Never
// changed once built.
struct HistogramSensorItemViewModel {
    int uid = 0;
    QString name;
    QString label;
    int minimum = 0;
    int maximum = 0;
};

// label: "description [unit]", or "parameter / description [unit]" for a
// parameter with several values, without the brackets for a value without a
// unit. The range is the sensor's limits, the ends moved outwards to whole
// numbers as the plots do (1..5 gives 0..5, -10..-2 gives -10..-1).
std::shared_ptr<HistogramSensorItemViewModel>
buildHistogramSensorItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter,
                                  const std::shared_ptr<tvn::SensorModel>& sensor);

} // namespace torvane

Q_DECLARE_METATYPE(QList<std::shared_ptr<torvane::HistogramSensorItemViewModel>>)
