#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

namespace tvn {
class TroubleCodeRepository;
}

namespace torvane {

// Reads the whole built-in trouble-code table on the global thread pool; no
// connection needed. Only the newest load's table reaches the page (LoadToken),
// so two quick showings fill it once. The destructor waits for the running
// tasks.
class DtcDatabaseViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<TroubleCodeItemViewModel>>;

    explicit DtcDatabaseViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository);
    ~DtcDatabaseViewModel() override;

    // GUI thread.
    void load();

signals:
    void updated(const torvane::DtcDatabaseViewModel::Items& items);

private:
    void loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, int generation);

    std::shared_ptr<tvn::TroubleCodeRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
