#pragma once

#include <QWidget>

#include <memory>

#include "pages/troubleshoot/datalogviewmodel.h"

class QPushButton;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The adapter data log: the logged traffic as a table of time, direction and
// data, rebuilt from the log on demand, with Export, Refresh and Clear.
class DataLogView : public QWidget {
    Q_OBJECT
public:
    DataLogView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~DataLogView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUp();
    void setBusy(bool busy, bool connected);
    void onUpdated(const DataLogViewModel::Items& items);
    void save();
    void onConnected();
    void onDisconnected();

    PageHeaderView* m_header;
    CTreeWidget* m_table;
    QPushButton* m_export;
    QPushButton* m_refresh;
    QPushButton* m_clear;
    DataLogViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
};

} // namespace torvane
