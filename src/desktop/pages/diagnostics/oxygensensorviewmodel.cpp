#include "pages/diagnostics/oxygensensorviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "services/text/textlookup.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/reports/monitorreports.h"
#include "ui/reports/reportexport.h"

namespace torvane {

OxygenSensorViewModel::OxygenSensorViewModel(std::shared_ptr<tvn::DiagnosticsRepository> repository)
    : m_repository(std::move(repository))
{
}

OxygenSensorViewModel::~OxygenSensorViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool OxygenSensorViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void OxygenSensorViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        m_held = false;
        emit busy(false);
        return;
    }
    // The repository keeps no empty answer, so asking it again for another
    // location would send a request for every location without results.
    if (!refresh && m_held) {
        emit updated(m_heldLocations, m_heldMonitors);
        if (m_heldFailure)
            emit failed();
        emit busy(false);
        return;
    }
    m_held = false;
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &OxygenSensorViewModel::loadTask, this, m_repository,
                                    refresh, generation));
}

void OxygenSensorViewModel::loadTask(const std::shared_ptr<tvn::DiagnosticsRepository>& repository, bool refresh,
                                     int generation)
{
    if (!m_token.isCurrent(generation))
        return;
    const auto found = repository->getOxygenSensorLocations(refresh);
    const bool complete = repository->areOxygenSensorMonitorsComplete(refresh);
    Locations locations = buildLocationItemViewModels(found, complete);
    Monitors monitors;
    bool read = true;
    for (const auto location : found) {
        if (!m_token.isCurrent(generation))
            return;
        bool locationRead = false;
        Rows rows = buildMonitorItemViewModels(repository->getOxygenSensorMonitors(location, refresh, &locationRead));
        read = read && locationRead;
        if (!rows.empty())
            monitors.insert(static_cast<int>(location), std::move(rows));
        // A refresh empties the results of every location: only the first
        // read may ask for one, or each would drop what the one before stored.
        refresh = false;
    }
    const bool failure = !read && monitors.isEmpty();
    m_token.deliver(this, generation,
                    [this, locations = std::move(locations), monitors = std::move(monitors), failure] {
                        m_held = true;
                        m_heldLocations = locations;
                        m_heldMonitors = monitors;
                        m_heldFailure = failure;
                        emit updated(locations, monitors);
                        if (failure)
                            emit failed();
                        emit busy(false);
                    });
}

OxygenSensorViewModel::Locations
OxygenSensorViewModel::buildLocationItemViewModels(const std::vector<obd::OxygenSensorLocation>& locations,
                                                   bool complete)
{
    Locations items;
    items.reserve(locations.size());
    for (const auto location : locations) {
        auto item = std::make_shared<OxygenSensorLocationItemViewModel>();
        item->location = location;
        item->text = oxygenSensorLocationText(location);
        item->complete = complete;
        items.push_back(std::move(item));
    }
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

void OxygenSensorViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(startReportExport(this, warningParent, fileName,
                                    [repository] { return buildOxygenSensorMonitorReport(repository); }));
}

void OxygenSensorViewModel::discardPending()
{
    m_token.invalidate();
    m_held = false;
    m_heldLocations.clear();
    m_heldMonitors.clear();
}

} // namespace torvane
