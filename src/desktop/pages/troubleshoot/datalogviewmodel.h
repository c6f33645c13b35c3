#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "pages/troubleshoot/datalogitemviewmodel.h"

namespace tvn {
class DongleRepository;
}

namespace torvane {

// Reads the adapter traffic that the dongle repository logged, on demand; GUI
// thread only.
class DataLogViewModel : public QObject {
    Q_OBJECT
public:
    using Items = QList<std::shared_ptr<DataLogItemViewModel>>;

    explicit DataLogViewModel(std::shared_ptr<tvn::DongleRepository> repository);
    ~DataLogViewModel() override;

    // busy(true), updated(every logged record, oldest first), busy(false).
    void refresh();
    // Empties the log, then refreshes.
    void clear();
    // "TIMESTAMP\tDIRECTION\tDATA", then "time\tdir\t\tdata" per record,
    // joined by line feeds, read from the log at the time of the call.
    QString exportText() const;
    bool isConnected() const;

signals:
    void busy(bool busy);
    void updated(const torvane::DataLogViewModel::Items& items);

private:
    std::shared_ptr<tvn::DongleRepository> m_repository;
};

} // namespace torvane
