#pragma once

#include <QWidget>

#include <memory>

#include "pages/troubleshoot/datalogviewmodel.h"

class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The adapter data log: the logged traffic as a table of time, direction and
// data, read from the log on demand and, while the page is in view with an
// adapter connected, every second, with Export, Refresh and Clear. The newest
// row is in view at first and stays in view while the user is at the bottom.
class DataLogView : public QWidget {
    Q_OBJECT
public:
    DataLogView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~DataLogView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setUp();
    void setBusy(bool busy, bool connected);
    void onUpdated(const DataLogViewModel::Items& items);
    void save();
    void onConnected();
    void onDisconnected();
    void updateFollowing();
    static bool sameRow(const QTreeWidgetItem* row, const DataLogItemViewModel& item);

    PageHeaderView* m_header;
    CTreeWidget* m_table;
    QPushButton* m_export;
    QPushButton* m_refresh;
    QPushButton* m_clear;
    DataLogViewModel* m_viewModel;
    QTimer* m_follow;
    std::shared_ptr<ConnectivityManager> m_manager;
};

} // namespace torvane
