#pragma once

#include <QObject>

#include <memory>

#include "pages/connection/connectioninfoitemviewmodel.h"

namespace obd {
class IConnectionService;
class IObdTorvane;
} // namespace obd

namespace torvane {

class ConnectivityManager;

// Gathers what is known about the open connection: the settings it was built
// from (the connectivity manager's record of them, which later edits of the
// options do not touch) and what the OBD library learnt of the adapter and
// the vehicle. GUI thread.
class ConnectionInfoViewModel : public QObject {
    Q_OBJECT
public:
    ConnectionInfoViewModel(const std::shared_ptr<obd::IObdTorvane>& obd,
                            std::shared_ptr<ConnectivityManager> connectivityManager, QObject* parent);
    ~ConnectionInfoViewModel() override;

    // Builds the record of this moment and emits refreshed with it.
    void refresh();

signals:
    void refreshed(std::shared_ptr<ConnectionInfoItemViewModel> itemViewModel);

private:
    std::shared_ptr<ConnectionInfoItemViewModel> build() const;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<ConnectivityManager> m_connectivityManager;
};

} // namespace torvane
