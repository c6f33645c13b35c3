#include "pages/troublecodes/troublecodeviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "common/tracelogger.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/reportexport.h"
#include "ui/reports/troublecodereport.h"

namespace torvane {

TroubleCodeViewModel::TroubleCodeViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository,
                                           tvn::TroubleCodeType type)
    : m_repository(std::move(repository))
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
                                    generation));
}

void TroubleCodeViewModel::resetTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, int generation)
{
    if (!repository->resetTroubleCodes())
        LOG_ERROR << "Failed to start MIL reset";
    // The page stays busy until the lists as the car now has them arrive.
    m_token.deliver(this, generation, [this] { load(true); });
}

void TroubleCodeViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(
        startReportExport(this, warningParent, fileName, [repository] { return buildTroubleCodeReport(repository); }));
}

void TroubleCodeViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
