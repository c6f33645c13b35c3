/*
 * Reads all trouble codes on a pool thread and turns them into table items, tying each read to the
 * load that started it by a generation number.
 */
#include "pages/troublecodes/dtcdatabaseviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "tvn/troublecoderepository.h"

namespace torvane {

DtcDatabaseViewModel::DtcDatabaseViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository)
    : m_repository(std::move(repository))
{
}

DtcDatabaseViewModel::~DtcDatabaseViewModel()
{
    // Invalidated first, so that a task not yet begun can stop at its generation check; the wait
    // then keeps the members alive for tasks that use them.
    m_token.invalidate();
    m_token.waitForAll();
}

void DtcDatabaseViewModel::load()
{
    if (!m_repository)
        return;
    const int generation = m_token.next();
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &DtcDatabaseViewModel::loadTask, this, m_repository,
                                    generation));
}

void DtcDatabaseViewModel::loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, int generation)
{
    if (!m_token.isCurrent(generation))
        return;
    const auto codes = repository->getAllTroubleCodes();
    Items items;
    items.reserve(codes.size());
    for (const auto& code : codes) {
        if (code)
            items.push_back(buildTroubleCodeItemViewModel(code));
    }
    // The lambda owns the items, as the local list ends with this function.
    m_token.deliver(this, generation, [this, items = std::move(items)] { emit updated(items); });
}

} // namespace torvane
