#include "pages/diagnostics/oxygensensorviewmodel.h"

#include "services/text/textlookup.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"

namespace torvane {

OxygenSensorViewModel::OxygenSensorViewModel(Repository repository)
    : DiagnosticsReadViewModel(std::move(repository), &buildOxygenSensorMonitorReport)
{
}

void OxygenSensorViewModel::load(bool refresh)
{
    const auto generation = beginLoad();
    if (!generation) {
        m_held = false;
        return;
    }
    // The repository keeps no empty answer, so asking it again for another
    // location would send a request for every location without results.
    if (!refresh && m_held) {
        finish({[this] { emit updated(m_heldLocations, m_heldMonitors); }, m_heldFailure});
        return;
    }
    m_held = false;
    startRead(*generation, [this, refresh](const Repository& repository, const std::function<bool()>& current) {
        return readAll(this, repository, refresh, current);
    });
}

// Pool thread: `self` only goes into the result's `show`.
OxygenSensorViewModel::Result OxygenSensorViewModel::readAll(OxygenSensorViewModel* self, const Repository& repository,
                                                             bool refresh, const std::function<bool()>& current)
{
    // A failed read of the locations is no car without oxygen sensors.
    bool read = true;
    const auto found = repository->getOxygenSensorLocations(refresh, &read);
    const bool complete = repository->areOxygenSensorMonitorsComplete(refresh);
    Locations locations = buildLocationItemViewModels(found, complete);
    Monitors monitors;
    for (const auto& item : locations) {
        if (!current())
            return {};
        const auto location = item->location;
        bool locationRead = false;
        Rows rows = buildMonitorItemViewModels(repository->getOxygenSensorMonitors(location, refresh, &locationRead));
        read = read && locationRead;
        // The page names it while other locations show their results.
        item->readFailed = !locationRead;
        if (!rows.empty())
            monitors.insert(static_cast<int>(location), std::move(rows));
        // A refresh empties the results of every location: only the first
        // read may ask for one, or each would drop what the one before stored.
        refresh = false;
    }
    const bool failure = !read && monitors.isEmpty();
    return {[self, locations = std::move(locations), monitors = std::move(monitors), failure] {
                self->m_held = true;
                self->m_heldLocations = locations;
                self->m_heldMonitors = monitors;
                self->m_heldFailure = failure;
                emit self->updated(locations, monitors);
            },
            failure};
}

OxygenSensorViewModel::Locations
OxygenSensorViewModel::buildLocationItemViewModels(const std::vector<obd::OxygenSensorLocation>& locations,
                                                   bool complete)
{
    Locations items;
    items.reserve(locations.size());
    for (const auto location : locations)
        items.push_back(buildOxygenSensorLocationItemViewModel(location, oxygenSensorLocationText(location), complete));
    return items;
}

OxygenSensorViewModel::Rows OxygenSensorViewModel::buildMonitorItemViewModels(
    const std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>& tests)
{
    Rows rows;
    rows.reserve(tests.size());
    for (const auto& test : tests) {
        if (test)
            rows.push_back(buildOxygenSensorMonitorItemViewModel(test));
    }
    return rows;
}

void OxygenSensorViewModel::discardPending()
{
    DiagnosticsReadViewModel::discardPending();
    m_held = false;
    m_heldLocations.clear();
    m_heldMonitors.clear();
}

} // namespace torvane
