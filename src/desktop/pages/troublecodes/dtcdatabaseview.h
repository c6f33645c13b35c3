#pragma once

#include <memory>

#include "pages/troublecodes/dtcdatabaseviewmodel.h"
#include "ui/widgets/pageview.h"

class QComboBox;
class QLineEdit;
class QTimer;

namespace torvane {

class CTableView;
class DtcDatabaseFilterProxyModel;
class DtcDatabaseTableViewModel;
class IApplicationController;
class PageHeaderView;

// The built-in trouble-code table, browsable without a car: every code in a
// sortable table, narrowed by a plain-text filter on one column or on all of
// them. The filter follows the pattern 300 ms after the last change of it, and
// a change of column at once. Every showing reads the whole table again.
class DtcDatabaseView : public PageView {
    Q_OBJECT
public:
    DtcDatabaseView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~DtcDatabaseView() override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void updateItems(const DtcDatabaseViewModel::Items& items);

    // The theme when the view was made: the layout built later follows it.
    const bool m_dark;
    QTimer* m_filterTimer;
    QLineEdit* m_filterEdit;
    QComboBox* m_columnBox;
    CTableView* m_table;
    DtcDatabaseTableViewModel* m_tableModel;
    DtcDatabaseFilterProxyModel* m_proxyModel;
    std::unique_ptr<DtcDatabaseViewModel> m_viewModel;
};

} // namespace torvane
