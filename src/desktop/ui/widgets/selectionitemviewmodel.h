#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "obd/framework/measurementunit.h"

namespace tvn {
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

// One entry of a selection box: a parameter id or a sensor's UI id, and its
// text with the unit in brackets where there is one. Never changed once built.
struct SelectionItemViewModel {
    SelectionItemViewModel(int id, QString text)
        : id(id)
        , text(std::move(text))
    {
    }

    const int id;
    const QString text;
};

using SelectionItems = QList<std::shared_ptr<SelectionItemViewModel>>;

// " [label]" with the unit's label, such as " [km/h]".
QString unitSuffix(MeasurementUnit unit);

// The parameter's name, with its unit when it has exactly one sensor and that
// sensor has a unit.
std::shared_ptr<SelectionItemViewModel>
buildParameterSelectionItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter);

// The sensor's description, with its unit when it has one.
std::shared_ptr<SelectionItemViewModel>
buildSensorSelectionItemViewModel(const std::shared_ptr<tvn::SensorModel>& sensor);

} // namespace torvane
