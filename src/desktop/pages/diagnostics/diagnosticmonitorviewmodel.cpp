#include "pages/diagnostics/diagnosticmonitorviewmodel.h"

#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"

namespace torvane {

DiagnosticMonitorViewModel::DiagnosticMonitorViewModel(Repository repository)
    : DiagnosticsReadViewModel(std::move(repository), &buildDiagnosticMonitorReport)
{
}

void DiagnosticMonitorViewModel::load(bool refresh)
{
    const auto generation = beginLoad();
    if (!generation)
        return;
    startRead(*generation, [this, refresh](const Repository& repository, const auto&) {
        bool read = false;
        Items items = buildItemViewModels(repository->getDiagnosticMonitors(refresh, &read));
        // A monitor that did not answer is left out by the library, which
        // says only that the read failed: the page says so over the others.
        return Result{[this, items = std::move(items)] { emit updated(items); }, !read};
    });
}

DiagnosticMonitorViewModel::Items DiagnosticMonitorViewModel::buildItemViewModels(const Monitors& monitors)
{
    Items items;
    items.reserve(monitors.size());
    for (const auto& monitor : monitors) {
        if (monitor)
            items.push_back(buildDiagnosticMonitorItemViewModel(monitor));
    }
    return items;
}

} // namespace torvane
