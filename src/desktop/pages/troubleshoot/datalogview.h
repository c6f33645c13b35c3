#pragma once

#include <memory>

#include "pages/troubleshoot/datalogviewmodel.h"
#include "ui/widgets/pageview.h"

class QPushButton;
class QTimer;

namespace torvane {

class CTreeView;
class DataLogTableViewModel;
class IApplicationController;
class PageHeaderView;

// The adapter data log: the logged traffic as a table of time, direction and
// data, read from the log on demand and, while the page is in view with an
// adapter connected, every second (each reading takes only what changed),
// with Export, Refresh and Clear. The newest row is in view at first and
// stays in view while the user is at the bottom. The log is the adapter's,
// whatever the ECU.
class DataLogView : public PageView {
    Q_OBJECT
public:
    DataLogView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~DataLogView() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void createLayout() override;
    void createConnections() override;
    // Reads the log again and follows it while in view and connected.
    void load() override;
    void onConnected() override;
    void onDisconnected() override;
    void setBusy(bool busy, bool connected);
    // Reads what the log gained since the last pass, at the page's pace.
    void followLog();
    void onUpdated(const DataLogViewModel::Items& added, int dropped);
    void save();
    void updateFollowing();

    CTreeView* m_table;
    std::unique_ptr<DataLogTableViewModel> m_rows;
    QPushButton* m_export;
    QPushButton* m_refresh;
    QPushButton* m_clear;
    std::unique_ptr<DataLogViewModel> m_viewModel;
    QTimer* m_follow;
};

} // namespace torvane
