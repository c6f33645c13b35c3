#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "ui/util/loadtoken.h"

class QWidget;

namespace tvn {
class DiagnosticsRepository;
}

namespace torvane {

// What the diagnostics pages' view models share: each reads lists of the
// current ECU from the diagnostics repository on the global thread pool and
// saves their text report. Every load and disconnect starts a new generation
// (LoadToken), so overlapping loads never both fill the page and nothing
// arrives after a disconnect; the destructor waits for the running tasks.
class DiagnosticsReadViewModel : public QObject {
    Q_OBJECT
public:
    using Repository = std::shared_ptr<tvn::DiagnosticsRepository>;
    using ReportBuilder = QString (*)(const Repository& repository);

    ~DiagnosticsReadViewModel() override;

    // GUI thread. Builds and writes the report on the pool; a failure is
    // shown over the warning parent.
    void exportReport(const QString& fileName, QWidget* warningParent = nullptr);
    // GUI thread. Drops whatever is still on its way (the link went down).
    virtual void discardPending();
    bool isConnected() const;

signals:
    void busy(bool busy);
    // The read failed, wholly or in part, which says nothing of what the ECU
    // has (after the rows that were read, before busy(false)).
    void failed();

protected:
    // What a read found: `show` emits its rows on the GUI thread.
    struct Result {
        std::function<void()> show;
        bool failure = false;
    };
    // Pool thread: reads the repository; `current` tells whether the result
    // is still wanted. It may keep the view model's address for `show`, but
    // must not use the view model itself.
    using Read = std::function<Result(const Repository& repository, const std::function<bool()>& current)>;

    DiagnosticsReadViewModel(Repository repository, ReportBuilder report);

    // GUI thread. Starts a new generation and busy(true); without a
    // connection busy(false) and nothing (the caller then stops).
    std::optional<int> beginLoad();
    // GUI thread. Reads on the pool; the result of a generation still
    // current reaches finish().
    void startRead(int generation, Read read);
    // GUI thread. The rows, failed() when the read failed, busy(false).
    void finish(const Result& result);

private:
    Repository m_repository;
    ReportBuilder m_report;
    LoadToken m_token;
};

} // namespace torvane
