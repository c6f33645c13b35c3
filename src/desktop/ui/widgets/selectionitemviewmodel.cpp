/*
 * Turns parameter and sensor models into entries for a selection box, each an id with its display
 * text. Both builders dereference the pointer they are given, so it must not be null.
 */
#include "ui/widgets/selectionitemviewmodel.h"

#include "tvn/measurementunitstring.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

namespace torvane {

QString unitSuffix(MeasurementUnit unit)
{
    return QStringLiteral(" [%1]").arg(QString::fromStdString(tvn::ConvertMeasurementUnitToString(unit)));
}

std::shared_ptr<SelectionItemViewModel>
buildParameterSelectionItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter)
{
    QString text = QString::fromStdString(parameter->name);
    // The order of the tests matters: front() is undefined on an empty container, and a null
    // sensor must be ruled out before its unit is read.
    if (parameter->sensors.size() == 1 && parameter->sensors.front() && parameter->sensors.front()->unit != UNIT_NONE)
        text += unitSuffix(parameter->sensors.front()->unit);
    return std::make_shared<SelectionItemViewModel>(parameter->pid, text);
}

std::shared_ptr<SelectionItemViewModel>
buildSensorSelectionItemViewModel(const std::shared_ptr<tvn::SensorModel>& sensor)
{
    QString text = QString::fromStdString(sensor->description);
    if (sensor->unit != UNIT_NONE)
        text += unitSuffix(sensor->unit);
    return std::make_shared<SelectionItemViewModel>(sensor->uid, text);
}

} // namespace torvane
