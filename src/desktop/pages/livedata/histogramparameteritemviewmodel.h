#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

#include "obd/framework/parameteridentifier.h"

namespace tvn {
struct ParameterModel;
}

namespace torvane {

// One entry of the histogram's parameter box. Never changed once built.
struct HistogramParameterItemViewModel {
    obd::ParameterIdentifier::Id pid{};
    QString name;
};

// The parameter's PID and name; empty for an empty model.
std::shared_ptr<HistogramParameterItemViewModel>
buildHistogramParameterItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter);

} // namespace torvane

Q_DECLARE_METATYPE(QList<std::shared_ptr<torvane::HistogramParameterItemViewModel>>)
