#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

#include "pages/troubleshoot/datalogitemviewmodel.h"

namespace tvn {
class DongleRepository;
}

namespace torvane {

// Reads the adapter traffic that the dongle repository logged, on demand; GUI
// thread only. Each pass hands over only what changed since the pass before:
// the rows logged since, and how many of the rows handed over earlier have
// left the log at its front (its cap drops the oldest, a clearing drops all).
class DataLogViewModel : public QObject {
    Q_OBJECT
public:
    using Items = QList<std::shared_ptr<DataLogItemViewModel>>;

    explicit DataLogViewModel(std::shared_ptr<tvn::DongleRepository> repository);
    ~DataLogViewModel() override;

    // busy(true), updated(what changed, perhaps nothing), busy(false).
    void refresh();
    // The same pass for a page that follows the log: updated only when the
    // log changed, and whether it did; no busy.
    bool follow();
    // Empties the log, then refreshes.
    void clear();
    // "TIMESTAMP\tDIRECTION\tDATA", then "time\tdir\t\tdata" per record,
    // joined by line feeds, read from the log at the time of the call.
    QString exportText() const;
    bool isConnected() const;

signals:
    void busy(bool busy);
    // The rows logged since the last pass, oldest first, and how many of the
    // first rows handed over before are gone from the log.
    void updated(const torvane::DataLogViewModel::Items& added, int dropped);

private:
    // Reads what changed since the last pass; false when nothing did.
    bool read(Items& added, int& dropped);

    std::shared_ptr<tvn::DongleRepository> m_repository;
    // The log's numbers of the rows handed over and still in the log:
    // [m_first, m_next).
    std::uint64_t m_first = 0;
    std::uint64_t m_next = 0;
};

} // namespace torvane
