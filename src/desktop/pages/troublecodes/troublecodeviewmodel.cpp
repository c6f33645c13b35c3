/*
 * Reads and clears one list of trouble codes on pool threads and hands the results to the GUI
 * thread through m_token. load() and reset() each take a new generation and start a task that
 * carries it, which makes the results of earlier tasks stale. A clearing that is delivered ends in
 * load(true), so its final busy(false) comes from that load.
 */
#include "pages/troublecodes/troublecodeviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "common/tracelogger.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/reportexport.h"
#include "ui/reports/troublecodereport.h"

namespace torvane {

TroubleCodeViewModel::TroubleCodeViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository,
                                           tvn::TroubleCodeType type,
                                           std::shared_ptr<tvn::DiagnosticsRepository> diagnostics)
    : m_repository(std::move(repository))
    , m_diagnostics(std::move(diagnostics))
    , m_type(type)
{
}

TroubleCodeViewModel::~TroubleCodeViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool TroubleCodeViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void TroubleCodeViewModel::load(bool refresh)
{
    // Taken before the link is checked, so even a load that finds no connection makes earlier
    // results stale.
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &TroubleCodeViewModel::loadTask, this, m_repository,
                                    m_type, refresh, generation));
}

void TroubleCodeViewModel::loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository,
                                    tvn::TroubleCodeType type, bool refresh, int generation)
{
    // Spares the car a read that was superseded while the task waited in the pool. A load that
    // goes stale during the read is stopped by deliver instead.
    if (!m_token.isCurrent(generation))
        return;
    bool read = false;
    const auto codes = repository->getTroubleCodes(type, refresh, &read);
    Items items;
    items.reserve(codes.size());
    for (const auto& code : codes) {
        if (code)
            items.push_back(buildTroubleCodeItemViewModel(code));
    }
    // One delivery carries the three signals, so no other load can come between them. failed must
    // precede busy(false), on which the page picks the text for an empty list.
    m_token.deliver(this, generation, [this, items = std::move(items), read] {
        emit updated(items);
        if (!read)
            emit failed();
        emit busy(false);
    });
}

void TroubleCodeViewModel::reset()
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &TroubleCodeViewModel::resetTask, this, m_repository,
                                    m_diagnostics, generation));
}

// Unlike loadTask it does not check the generation first: once queued, the clearing runs, and a
// newer generation only drops its report and the reload.
void TroubleCodeViewModel::resetTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository,
                                     const std::shared_ptr<tvn::DiagnosticsRepository>& diagnostics, int generation)
{
    // Service 04 also resets the readiness and the monitor and oxygen-sensor
    // results: their caches go before and after, as the codes' do (a read
    // under way may store what the car held before).
    if (diagnostics)
        diagnostics->clearCache();
    std::string refusal;
    const bool cleared = repository->resetTroubleCodes(&refusal);
    if (diagnostics)
        diagnostics->clearCache();
    if (!cleared)
        LOG_ERROR << "Failed to start MIL reset" << (refusal.empty() ? std::string() : ": " + refusal);
    // The page stays busy until the lists as the car now has them arrive.
    m_token.deliver(this, generation, [this, cleared, refusal] {
        if (!cleared)
            emit resetFailed(refusal.empty() ? torvane::tr(TXT_Request_timeout_or_failure)
                                             : QString::fromStdString(refusal));
        // Checks the link again; if it is gone by now, load() emits busy(false) at once and the
        // page does not stay busy.
        load(true);
    });
}

void TroubleCodeViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    // The task shares ownership of the repository through this copy. No new generation is taken
    // here, so an export leaves a running load current.
    auto repository = m_repository;
    m_token.track(
        startReportExport(this, warningParent, fileName, [repository] { return buildTroubleCodeReport(repository); }));
}

void TroubleCodeViewModel::discardPending()
{
    // Running tasks are not stopped, only their deliveries dropped, busy(false) included, so the
    // page has to leave its busy state by itself.
    m_token.invalidate();
}

} // namespace torvane
