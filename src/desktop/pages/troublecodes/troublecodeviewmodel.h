#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "tvn/troublecodetype.h"
#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace tvn {
class DiagnosticsRepository;
class TroubleCodeRepository;
} // namespace tvn

namespace torvane {

// Reads one trouble-code list of the current ECU on the global thread pool
// and reports it to the page; clears the codes and saves the text report.
//
// Every load, reset and disconnect starts a new generation: the results of a
// task arrive queued on the GUI thread, and only while its generation is the
// current one, so overlapping loads never both fill the page and nothing
// arrives after a disconnect. The destructor waits for the running tasks.
class TroubleCodeViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<TroubleCodeItemViewModel>>;

    // The diagnostics repository (if given) is emptied around a clearing too:
    // service 04 also resets the readiness and the test results it keeps.
    TroubleCodeViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository, tvn::TroubleCodeType type,
                         std::shared_ptr<tvn::DiagnosticsRepository> diagnostics = nullptr);
    ~TroubleCodeViewModel() override;

    // GUI thread. busy(true), then (when connected) the codes on the pool.
    void load(bool refresh);
    // GUI thread. Clears the codes on the pool, then loads again; busy
    // throughout. A clearing the car refused or left unanswered is told by
    // resetFailed before the load.
    void reset();
    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

signals:
    void busy(bool busy);
    void updated(const torvane::TroubleCodeViewModel::Items& items);
    // The list could not be read (after updated, before busy(false)).
    void failed();
    // The clearing failed: the car's refusal, or "Request timeout or failure".
    void resetFailed(const QString& reason);

private:
    void loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, tvn::TroubleCodeType type,
                  bool refresh, int generation);
    void resetTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository,
                   const std::shared_ptr<tvn::DiagnosticsRepository>& diagnostics, int generation);

    std::shared_ptr<tvn::TroubleCodeRepository> m_repository;
    std::shared_ptr<tvn::DiagnosticsRepository> m_diagnostics;
    tvn::TroubleCodeType m_type;
    LoadToken m_token;
};

} // namespace torvane
