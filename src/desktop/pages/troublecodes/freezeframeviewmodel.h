#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

class QWidget;

namespace tvn {
class TroubleCodeRepository;
}

namespace torvane {

// Reads the freeze frames of the current ECU on the global thread pool, frame
// by frame and parameter by parameter, and reports what it has so far after
// each step, so the page fills in while the scan runs. Saves the trouble-code
// report.
//
// Every load and disconnect starts a new generation (LoadToken): only the
// current load reaches the page, nothing arrives after a disconnect, and the
// destructor waits for the running tasks.
class FreezeFrameViewModel : public QObject {
    Q_OBJECT
public:
    // By frame number: the code that stored the frame, and the parameters
    // read from it in the frame's PID order.
    using Dtcs = QMap<int, std::shared_ptr<TroubleCodeItemViewModel>>;
    using Parameters = QMap<int, std::vector<std::shared_ptr<ParameterItemViewModel>>>;

    explicit FreezeFrameViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository);
    ~FreezeFrameViewModel() override;

    // GUI thread. busy(true), then (when connected) the frames on the pool;
    // refresh false answers from the repository's caches where it can.
    void load(bool refresh);
    // GUI thread. Builds and writes the trouble-code report on the pool; a
    // failure is shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

signals:
    void busy(bool busy);
    void updated(const torvane::FreezeFrameViewModel::Dtcs& dtcs,
                 const torvane::FreezeFrameViewModel::Parameters& parameters);
    // The read of this frame failed: nothing is known of it or of the frames
    // after it; those before it came with updated (sent after the last
    // updated, before busy(false)).
    void failed(int frame);

private:
    void loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::TroubleCodeRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
