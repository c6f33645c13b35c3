/*
 * Turns a parameter model into an entry holding copies of its PID and name, with a null result for
 * a null model.
 */
#include "pages/livedata/histogramparameteritemviewmodel.h"

#include "tvn/parametermodel.h"

namespace torvane {

std::shared_ptr<HistogramParameterItemViewModel>
buildHistogramParameterItemViewModel(const std::shared_ptr<tvn::ParameterModel>& parameter)
{
    if (!parameter)
        return {};
    auto item = std::make_shared<HistogramParameterItemViewModel>();
    item->pid = parameter->pid;
    item->name = QString::fromStdString(parameter->name);
    return item;
}

} // namespace torvane
