#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace torvane {

// One graphed value as a plot widget shows it: the series' key, legend title,
// first value range and colour. Never changed after creation.
struct PlotItemViewModel {
    int uid = 0;
    QString label;
    int minimum = 0;
    int maximum = 0;
    QColor color;
};

} // namespace torvane

Q_DECLARE_METATYPE(std::shared_ptr<torvane::PlotItemViewModel>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<torvane::PlotItemViewModel>>)
